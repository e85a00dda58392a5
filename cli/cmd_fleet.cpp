// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli fleet detect / send / receive: every meter connected at once,
// one engine and one thread per port, one log file per meter, a status line
// per meter while they work and a summary table at the end.

#include "app/equipment_link.h"
#include "app/fleet_run.h"
#include "app/fleet_workflow.h"
#include "app/send_plan.h"
#include "base/end_signals.h"
#include "base/settings.h"
#include "cli/cli_command.h"
#include "cli/cli_link.h"
#include "cli/cli_progress.h"
#include "link/port_table.h"
#include "profile/pro_file.h"
#include "profile/profile_blocks.h"
#include "profile/tprofile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

#include <unistd.h>

namespace {

// --ports takes the table (COM1=/dev/ttyUSB0,...) as for every command, or,
// for the fleet, a plain list of names (COM1,COM4) that limits the fleet to
// those ports of the table in force.
struct FleetPorts {
    CliOptions link;      // what sets the table
    QList<int> ports;     // the ports the fleet works on
};

bool ReadFleetPorts(const CliCall& call, FleetPorts* out)
{
    out->link = call.Global();
    out->ports = AllPorts();
    if (!out->link.portsGiven || out->link.ports.contains(QLatin1Char('=')))
        return true;
    out->link.portsGiven = false;
    out->link.ports.clear();
    out->ports.clear();
    for (const QString& name : call.Global().ports.split(QLatin1Char(','))) {
        const int index = PortTable::IndexOf(name.trimmed());
        if (index < 0) {
            call.UsageError(QStringLiteral("--ports: '%1' is not a port name (COM1..COM16) nor a map entry")
                                .arg(CliCall::Shown(name.trimmed())));
            return false;
        }
        if (!out->ports.contains(index))
            out->ports << index;
    }
    std::sort(out->ports.begin(), out->ports.end());
    return true;
}

QString ModelText(const FleetMeter& meter)
{
    return QString::fromLatin1(meter.modelName);
}

// ---- the status lines ---------------------------------------------------------

// One line per meter. On a terminal the lines are drawn once and then
// rewritten in place; otherwise each start and end is one plain line.
class StatusBoard : public FleetRun::Observer {
public:
    // quiet: no lines while the meters work, only the summary after.
    StatusBoard(const QList<FleetMeter>& meters, const QString& verb, bool quiet)
        : m_meters(meters), m_verb(verb), m_tty(::isatty(STDOUT_FILENO) == 1 && !quiet), m_plain(!m_tty && !quiet)
    {
        m_rows.resize(meters.size());
    }

    void MeterStarted(int row) override
    {
        std::lock_guard lock(m_mutex);
        m_rows[row].state = QStringLiteral("working");
        if (m_plain)
            CliOut(QStringLiteral("%1 %2: %3 started").arg(m_meters[row].portName, ModelText(m_meters[row]), m_verb));
        m_changed = true;
        m_wake.notify_all();
    }
    void MeterProgress(int row, int done, int total) override
    {
        std::lock_guard lock(m_mutex);
        m_rows[row].done = done;
        m_rows[row].total = total;
        m_changed = true;
    }
    void MeterPhase(int row, TransferPhase phase) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_rows[row].finished) {
            m_rows[row].state = PhaseWord(phase);
            m_rows[row].done = 0;
        }
        m_changed = true;
    }
    void MeterFinished(int row, const FleetResult& result) override
    {
        std::lock_guard lock(m_mutex);
        m_rows[row].state = result.Text();
        m_rows[row].finished = true;
        ++m_finished;
        if (m_plain)
            CliOut(QStringLiteral("%1 %2: %3 (%4 s)")
                       .arg(m_meters[row].portName, ModelText(m_meters[row]), result.Text())
                       .arg(result.seconds, 0, 'f', 1));
        m_changed = true;
        m_wake.notify_all();
    }

    // Draws until every meter has finished (on a terminal, ten times a second
    // at most); calls stop once when the user interrupts.
    void Follow(const std::function<void()>& stop)
    {
        std::unique_lock lock(m_mutex);
        bool stopped = false;
        while (m_finished < m_rows.size()) {
            if (EndSignalGuard::Requested() && !stopped) {
                stopped = true;
                lock.unlock();
                stop();
                lock.lock();
            }
            if (m_tty && m_changed) {
                Draw();
                m_changed = false;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
        }
        if (m_tty)
            Draw();
    }

private:
    struct Row {
        QString state = QStringLiteral("waiting");
        int done = 0;
        int total = 0;
        bool finished = false;
    };

    void Draw()
    {
        QStringList lines;
        for (qsizetype r = 0; r < m_rows.size(); ++r) {
            const Row& row = m_rows[r];
            const QString bar = CliProgress::Bar(row.done, row.total, 20);
            const QString count = row.total > 0 ? QStringLiteral("%1/%2").arg(row.done).arg(row.total) : QString();
            const QString line = QStringLiteral("%1 %2 [%3] %4 %5")
                                     .arg(m_meters[r].portName, -5)
                                     .arg(ModelText(m_meters[r]), -12)
                                     .arg(bar)
                                     .arg(count, -7)
                                     .arg(row.state);
            lines << line;
        }
        m_block.Draw(lines);
    }

    QList<FleetMeter> m_meters;
    QString m_verb;
    bool m_tty;
    bool m_plain;
    CliProgressBlock m_block {stdout};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<Row> m_rows;
    qsizetype m_finished = 0;
    bool m_changed = true;
};

// The table after the run: port, model, result, seconds; a named port
// without a meter is a row of its own.
void PrintSummary(const FleetDetection& detection, const QList<FleetResult>& results, const QString& logDir)
{
    const QList<FleetMeter>& meters = detection.meters;
    int resultWidth = int(QStringLiteral("RESULT").size());
    for (const FleetResult& result : results)
        resultWidth = std::max(resultWidth, int(result.Text().size()));
    for (const FleetPortFailure& missing : detection.missing)
        resultWidth = std::max(resultWidth, int(missing.reason.size()));
    const auto line = [&](const QString& port, const QString& model, const QString& result, const QString& seconds) {
        return QStringLiteral("%1  %2  %3  %4").arg(port, -5).arg(model, -12).arg(result, -resultWidth).arg(seconds, 7);
    };
    CliOut(QString());
    CliOut(line(QStringLiteral("PORT"), QStringLiteral("MODEL"), QStringLiteral("RESULT"), QStringLiteral("SECONDS")));
    for (qsizetype i = 0; i < meters.size(); ++i)
        CliOut(line(meters[i].portName, ModelText(meters[i]), results[i].Text(),
                    QString::number(results[i].seconds, 'f', 1)));
    for (const FleetPortFailure& missing : detection.missing)
        CliOut(line(missing.portName, QStringLiteral("-"), missing.reason, QStringLiteral("-")));
    CliOut(QStringLiteral("%1; logs in %2")
               .arg(TallyFleet(results, int(detection.missing.size())).Text(), QDir::toNativeSeparators(logDir)));
}

// The ports the user named, each of which must hold a meter: the list of
// --ports COM1,COM4, or every port of a table given as a map.
QList<int> NamedPorts(const CliCall& call, const FleetPorts& ports)
{
    if (call.Global().portsGiven && !call.Global().ports.contains(QLatin1Char('=')))
        return ports.ports;
    return ExplicitTablePorts();
}

// Sets the table up and detects the fleet, accounting for every port named;
// false after saying why when there is nothing to work on.
bool FindMeters(const CliCall& call, CliDemo* demo, FleetDetection* detection, int* status)
{
    FleetPorts ports;
    if (!ReadFleetPorts(call, &ports)) {
        *status = ExitUsage;
        return false;
    }
    int expected = 0;
    if (call.IsSet("expect")) {
        bool ok = false;
        expected = call.Value("expect").toInt(&ok);
        if (!ok || expected < 1 || expected > PortSlots) {
            *status = call.UsageError(QStringLiteral("--expect: '%1' is not a number of meters from 1 to %2")
                                          .arg(CliCall::Shown(call.Value("expect")))
                                          .arg(PortSlots));
            return false;
        }
    }
    QString error;
    if (!SetUpCliLink(ports.link, demo, &error)) {
        call.Note(error);
        *status = ExitUsage;
        return false;
    }
    // The default table follows the adapters present now (an explicit one
    // never changes); a name plugged in since the table was read is probed too.
    for (const PortChange& change : PortTable::Refresh())
        call.Note(change.LogLine());
    const QList<int> named = NamedPorts(call, ports);
    if (!call.Global().portsGiven || call.Global().ports.contains(QLatin1Char('=')))
        ports.ports = AllPorts();
    *detection = FleetWorkflow::Detect(ports.ports, named, expected);
    // Every meter counted on and not found is a failure, said as one.
    for (const FleetPortFailure& missing : detection->missing)
        call.Note(missing.Text());
    if (const QString shortfall = detection->Shortfall(); !shortfall.isEmpty()) {
        *status = call.Fail(shortfall + QStringLiteral("; nothing was written to any meter"));
        return false;
    }
    if (detection->meters.isEmpty()) {
        for (const FleetPortFailure& silent : detection->silent)
            call.Note(silent.Text());
        *status = call.Fail(QStringLiteral("no meter answered on any of the ports"));
        return false;
    }
    return true;
}

// The exit status of an interrupted command: 128 and the signal.
int InterruptedStatus(int signal)
{
    return 128 + signal;
}

using StartJob = std::function<bool(FleetWorkflow&, const QString& logDir, QString* error)>;

int RunFleet(const CliCall& call, const FleetDetection& detection, const StartJob& start, const QString& verb)
{
    const QString logDir =
        call.IsSet("log-dir") ? QFileInfo(call.Value("log-dir")).absoluteFilePath() : FleetRun::DefaultLogDir();
    StatusBoard board(detection.meters, verb, call.Global().quiet);
    FleetWorkflow fleet(&board);
    // While the meters work, SIGINT, SIGTERM and SIGHUP stop the fleet
    // (every meter ends its step and is reported) instead of killing it.
    const EndSignalGuard interrupts;
    QString error;
    if (!start(fleet, logDir, &error))
        return call.FileError(error);
    board.Follow([&fleet] { fleet.Stop(); });
    fleet.Wait();
    const QList<FleetResult> results = fleet.Results();
    PrintSummary(detection, results, logDir);
    // Failures go where every failure goes, with each differing field.
    for (const QString& line : FleetFailureLines(detection, results))
        call.Note(line);
    if (EndSignalGuard::Requested()) {
        call.Note(QStringLiteral("interrupted: %1").arg(TallyFleet(results, int(detection.missing.size())).Text()));
        return InterruptedStatus(EndSignalGuard::Received());
    }
    return TallyFleet(results, int(detection.missing.size())).AllDone() ? ExitOk : ExitFailed;
}

// ---- detect -----------------------------------------------------------------

int runDetect(CliCall& call)
{
    CliDemo demo;
    FleetDetection detection;
    int status = ExitOk;
    // Every named port holds a meter, or the detection failed.
    bool found = FindMeters(call, &demo, &detection, &status);
    if (found && !detection.missing.isEmpty()) {
        found = false;
        status = ExitFailed;
    }
    const QList<FleetMeter>& meters = detection.meters;
    if (call.IsSet("json")) {
        QJsonArray list;
        for (const FleetMeter& meter : meters) {
            list.append(QJsonObject {{QStringLiteral("port"), meter.portName},
                                     {QStringLiteral("device"), meter.devicePath},
                                     {QStringLiteral("model"), ModelText(meter)},
                                     {QStringLiteral("version"), QString::fromLatin1(meter.version.text)}});
        }
        CliOut(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)).trimmed());
        return found ? ExitOk : status;
    }
    for (const FleetMeter& meter : meters)
        CliOut(QStringLiteral("%1\t%2\t%3\t%4")
                   .arg(meter.portName, meter.devicePath, ModelText(meter), QString::fromLatin1(meter.version.text)));
    return found ? ExitOk : status;
}

// ---- send -------------------------------------------------------------------

int runSend(CliCall& call, const QString& file)
{
    // As a single send: the access code of the settings, verify and backup on.
    FleetSendOptions options = FleetWorkflow::SendOptionsFor(!call.IsSet("no-verify"), !call.IsSet("no-backup"));
    if (call.IsSet("only")) {
        QString error;
        const std::optional<ProfileBlocks> only = ParseProfileBlocks(call.Value("only"), &error);
        if (!only)
            return call.UsageError(QStringLiteral("--only: ") + error);
        options.only = *only;
    }

    // The file first: a profile that cannot be read stops before any port is touched.
    FileLines read;
    const ProFileResult opened = ReadProFile(file, read);
    if (!opened.ok)
        return call.FileError(opened.error);
    TProfile profile(&read);
    profile.LoadFromList();
    // The same decision as a single send: no profile or damaged lines only
    // with --defaults, a partial file only its blocks.
    const SendPlan plan = FleetWorkflow::PlanSend(CheckDocument(read), QFileInfo(file).fileName(), options.only,
                                                  call.IsSet("defaults"));
    if (!plan.Go()) {
        for (const QString& line : plan.damagedLines)
            call.Note(line);
        return call.FileError(plan.refusal);
    }
    if (!plan.notice.isEmpty())
        call.Note(plan.notice + QStringLiteral(" (--defaults sends the defaults for the rest)"));

    CliDemo demo;
    FleetDetection detection;
    int status = ExitOk;
    if (!FindMeters(call, &demo, &detection, &status))
        return status;
    return RunFleet(call, detection, [&](FleetWorkflow& fleet, const QString& logDir, QString* error) {
        return fleet.StartSend(detection, profile, file, plan, options, logDir, error);
    }, QStringLiteral("send"));
}

// ---- receive ----------------------------------------------------------------

int runReceive(CliCall& call, const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return call.FileError(QStringLiteral("cannot receive into %1: it is not a folder").arg(CliCall::Shown(folder)));
    if (!info.exists() && !QDir().mkpath(info.absoluteFilePath()))
        return call.FileError(QStringLiteral("cannot create the folder %1").arg(CliCall::Shown(folder)));
    if (!QFileInfo(info.absoluteFilePath()).isWritable())
        return call.FileError(QStringLiteral("cannot receive into %1: the folder is not writable").arg(CliCall::Shown(folder)));

    CliDemo demo;
    FleetDetection detection;
    int status = ExitOk;
    if (!FindMeters(call, &demo, &detection, &status))
        return status;
    const QString folderPath = info.absoluteFilePath();
    return RunFleet(call, detection, [&](FleetWorkflow& fleet, const QString& logDir, QString* error) {
        return fleet.StartReceive(detection, folderPath, EquipmentLink::SettingsAccessCode(), logDir, error);
    }, QStringLiteral("receive"));
}

int runFleet(CliCall& call)
{
    const QString action = call.Argument(0);
    const QString path = call.Argument(1);
    const auto only = [&](const char* name, bool wantsPath, const QStringList& options) {
        if (wantsPath && path.isEmpty()) {
            call.UsageError(QStringLiteral("fleet %1 needs %2").arg(QLatin1String(name), action == QLatin1String("send") ? QStringLiteral("FILE") : QStringLiteral("DIR")));
            return false;
        }
        if (!wantsPath && !path.isEmpty()) {
            call.UsageError(QStringLiteral("unexpected argument '%1'").arg(CliCall::Shown(path)));
            return false;
        }
        for (const char* option : {"json", "only", "no-verify", "no-backup", "log-dir", "defaults", "expect"}) {
            if (call.IsSet(option) && !options.contains(QLatin1String(option))) {
                call.UsageError(QStringLiteral("--%1 does not apply to fleet %2").arg(QLatin1String(option), QLatin1String(name)));
                return false;
            }
        }
        return true;
    };
    if (action == QLatin1String("detect"))
        return only("detect", false, {QStringLiteral("json")}) ? runDetect(call) : ExitUsage;
    if (action == QLatin1String("send"))
        return only("send", true, {QStringLiteral("only"), QStringLiteral("no-verify"), QStringLiteral("no-backup"), QStringLiteral("log-dir"), QStringLiteral("defaults"), QStringLiteral("expect")})
                   ? runSend(call, path)
                   : ExitUsage;
    if (action == QLatin1String("receive"))
        return only("receive", true, {QStringLiteral("log-dir"), QStringLiteral("expect")}) ? runReceive(call, path) : ExitUsage;
    return call.UsageError(QStringLiteral("unknown fleet action '%1' (detect, send or receive)").arg(CliCall::Shown(action)));
}

const CliCommandRegistration fleetCommand({
    .name = "fleet",
    .arguments = "ACTION [PATH]",
    .summary = "work every connected meter at once: fleet detect | send FILE | receive DIR",
    .help =
        "Works every meter connected at the same time, one thread per port.\n"
        "\n"
        "  fleet detect          probe every port at once; one line per meter: port, device,\n"
        "                        model, version (TAB-separated; --json for a list)\n"
        "  fleet send FILE       send FILE's profile to every meter found\n"
        "  fleet receive DIR     read every meter's profile into DIR/<COMn>_<model>.pro\n"
        "                        (an existing file is never replaced: -1, -2 are added)\n"
        "\n"
        "fleet send backs each meter up first and reads back what it wrote, as send\n"
        "does (--no-backup, --no-verify turn that off; --only sends some blocks).\n"
        "Each meter's log goes to fleet-<date>/COMn.log in the current folder (or\n"
        "--log-dir DIR), appended to. While the meters work, one status line per meter\n"
        "is shown (rewritten in place on a terminal); at the end a table gives each\n"
        "meter's port, model, result and seconds. One meter's failure stops no other.\n"
        "\n"
        "--ports COM1,COM4 (names only) limits the fleet to those ports of the table in\n"
        "force; --ports with a map (COM1=/dev/ttyUSB0,...) sets the table as for every\n"
        "command, and KESTRALIN_PORTS applies as everywhere. --demo-fleet N runs against\n"
        "N emulated meters.\n"
        "\n"
        "Every port named with --ports (or mapped by the table in force) must hold a\n"
        "meter: one that does not is a failure row (\"COM2: no answer (no XON within\n"
        "3.4 s)\"). Failures are repeated on standard error, with each field a verify\n"
        "found different. Ctrl+C or SIGTERM stops every meter at its next line; the\n"
        "summary counts them as stopped.\n"
        "\n"
        "Exit status: 0 when every meter succeeded, 1 when any failed, a named port\n"
        "held none, fewer than --expect answered or none was found, 2 for a usage or\n"
        "file error, 130 (SIGINT) or 143 (SIGTERM) when interrupted.",
    .options = {
        {"json", "fleet detect: print a JSON list of {port, device, model, version}."},
        {"log-dir", "Keep the meters' logs in DIR instead of fleet-<date>.", "DIR"},
        {"only", "fleet send: send only these blocks (config, points, messages; comma-separated).", "BLOCKS"},
        {"no-verify", "fleet send: do not read back what was sent."},
        {"no-backup", "fleet send: do not back up the meters before sending."},
        {"expect", "fleet send, receive: N meters must answer; with fewer, nothing is written to any "
                   "and the shortfall is reported (exit status 1).", "N"},
        {"defaults", "fleet send: send the defaults for whatever FILE lacks (no profile data, damaged "
                     "lines, missing blocks) instead of refusing it or sending only its blocks."},
    },
    .run = runFleet,
});

} // namespace
