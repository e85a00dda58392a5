// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor_launcher.h"

#include "app/frontend.h"
#include "app/workbench.h"
#include "link/serial_port.h"

MonitorLauncher::MonitorLauncher(Workbench& workbench, ShowMonitor show, DetectEquipment detect)
    : m_workbench(workbench), m_show(std::move(show)), m_detect(std::move(detect))
{
}

bool MonitorLauncher::ToolsMonitorExecute()
{
    Workbench& wb = m_workbench;
    FrontEnd& ui = wb.Ui();
    bool shown = false;
    bool ok = false;

    wb.EnableCommand(Command::ToolsMonitor, false);
    wb.Log(QLatin1String(StartedLine) + wb.TimeStamp());

    // A meter plugged in since, or the detected one pulled out.
    wb.RefreshPorts();
    bool goOn = true;
    if (!wb.Detected()) {
        if (m_detect)
            goOn = m_detect();
        else
            wb.Detect();
    }

    if (!goOn && wb.Detected()) {
        // Found, but the window is going away: no monitor to show.
    } else if (wb.Detected()) {
        // The monitor opens even on a port that did not open: every exchange
        // then fails and the monitor shows the silence. A device that is
        // missing, busy or forbidden gets its reason in the log, as Send and
        // Receive give it (the same engine opens it).
        SerialPort& port = wb.OpenDetectedPort().Port();

        shown = true;
        try {
            ok = m_show && m_show(port, wb.GetProfile());
        } catch (...) {
            ok = false;
        }
        if (!ok)
            ui.ShowMessage(QLatin1String(FailureText), QLatin1String(ErrorCaption),
                           MessageButtons::Ok, MessageIcon::Stop);

        // The monitor has let go of the port by now.
        wb.DropPort();
    } else {
        ui.Beep();
        wb.Log(QLatin1String(NotFoundLine));
    }

    wb.Log(QLatin1String(ExitLine) + wb.TimeStamp());
    wb.EnableCommand(Command::ToolsMonitor, true);
    return shown && ok;
}
