// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli monitor: the remote control monitor on the command line. The
// same launcher as the main window's Monitor command; instead of the dialog,
// one line per polling step with the texts of Freq1 and Freq2.

#include "app/workbench.h"
#include "base/end_signals.h"
#include "cli/cli_command.h"
#include "cli/cli_frontend.h"
#include "cli/cli_link.h"
#include "link/serial_port.h"
#include "app/monitor_launcher.h"
#include "monitor/monitor_session.h"
#include "sim/equipment_emulator.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {

constexpr int InterruptPollMs = 50;

// One line per polling step.
QString stepLine(const QString& freq1, const QString& freq2)
{
    return QStringLiteral("Freq1: %1\tFreq2: %2").arg(freq1, freq2);
}

// A time-out, a refusal (NAK) or a malformed reply is the equipment's answer of the moment; any
// other error of the link (the device missing, gone, busy or forbidden, an
// input/output error) stays until someone mends the line.
bool isLasting(LinkError error)
{
    return error != LinkError::None && error != LinkError::Timeout && error != LinkError::Rejected
           && error != LinkError::Malformed;
}

// The monitor's run on the launcher's port: until interrupted or `ticks` steps (0: no limit).
bool runMonitor(SerialPort& port, TProfile& profile, int ticks)
{
    // A port that did not open never answers: say why and end, instead of
    // polling a device that is not there.
    if (!port.IsOpen()) {
        CliErr(QStringLiteral("kestralin-cli monitor: ") + port.LastErrorText());
        return false;
    }
    MonitorSession session;
    QEventLoop loop;
    bool gone = false;
    QObject::connect(&session, &MonitorSession::StepFinished, &loop,
                     [&](const QString& freq1, const QString& freq2) {
                         CliOut(stepLine(freq1, freq2));
                         // The step is over and the next one waits for the
                         // timer, so the port can be asked here. A device
                         // that has gone (or any other lasting error) never
                         // answers again: say so and end instead of printing
                         // "???" for ever.
                         if (isLasting(port.LastError())) {
                             gone = true;
                             CliErr(QStringLiteral("kestralin-cli monitor: ") + port.LastErrorText());
                             loop.quit();
                         } else if (ticks > 0 && session.StepsDone() >= ticks) {
                             loop.quit();
                         }
                     });
    QObject::connect(&session, &MonitorSession::FaultRaised, &loop, [&](const QString& what) {
        CliErr(QStringLiteral("kestralin-cli monitor: %1: %2").arg(port.PortName(), what));
        loop.quit();
    });
    QTimer interrupt;
    interrupt.setInterval(InterruptPollMs);
    QObject::connect(&interrupt, &QTimer::timeout, &loop, [&] {
        if (EndSignalGuard::Requested())
            loop.quit();
    });
    interrupt.start();

    session.SetPort(&port);
    session.StartMonitor(&profile);
    if (!EndSignalGuard::Requested())
        loop.exec();
    session.Stop();
    return !session.Faulted() && !gone;
}

int runMonitorCommand(CliCall& call)
{
    bool usageError = false;
    const int ticks = call.Count("ticks", 1, &usageError).value_or(0);
    if (usageError)
        return ExitUsage;

    CliDemo demo;
    QString error;
    if (!SetUpCliLink(call.Global(), &demo, &error)) {
        call.Note(error);
        return ExitUsage;
    }

    // SIGINT, SIGTERM and SIGHUP end the monitor at the next look instead
    // of killing the process with the port open.
    const EndSignalGuard interrupts;
    CliFrontEnd ui(true, false, call.Name());
    Workbench workbench(ui);
    if (call.IsSet("fast-detection"))
        workbench.SetFastDetection(true);
    MonitorLauncher launcher(workbench, [ticks](SerialPort& port, TProfile& profile) {
        return runMonitor(port, profile, ticks);
    });
    const bool ran = launcher.ToolsMonitorExecute();
    // Stopped by the user, as every command that talks to the meter: 128 + the signal.
    if (EndSignalGuard::Requested()) {
        call.Note(QStringLiteral("interrupted: the monitor was stopped"));
        return 128 + EndSignalGuard::Received();
    }
    if (ran)
        return ExitOk;
    if (!workbench.Detected())
        ExplainNoEquipment(call, ui, QString());
    return ExitFailed;
}

const CliCommandRegistration registration({
    .name = "monitor",
    .summary = "poll the equipment's status once a second, one line per polling step",
    .help = "Runs the remote control monitor: detects the equipment when nothing was found yet,\n"
            "opens its port, reads the register and polls the equipment's status once a second.\n"
            "Each polling step prints one line with the texts of the Freq1 and Freq2 boxes:\n"
            "\"???\" and \"---\" while the equipment answers, Freq2 \"???\" when it does not.\n"
            "Runs until Ctrl+C, or for N polling steps with --ticks N; the port is closed\n"
            "either way. A port that does not open or a link error that lasts (the device\n"
            "missing, gone, busy or forbidden) ends the run with the reason. Exit status:\n"
            "0 after a clean stop, 1 when the equipment was not found or the link failed,\n"
            "2 for a usage error.",
    .options = {
        {"ticks", "Stop after N polling steps.", "N"},
        {"fast-detection", FastDetectionHelp},
    },
    .run = runMonitorCommand,
});

} // namespace
