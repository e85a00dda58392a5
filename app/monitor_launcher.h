// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class SerialPort;
class TProfile;
class Workbench;

// The main window's Monitor command: makes sure the equipment has been found,
// opens a fresh port on it, hands it to whoever shows the monitor, and closes
// and frees the port at the end. The GUI shows the dialog modally; the
// command-line tool runs the session in its own loop.
class MonitorLauncher {
public:
    // Runs the monitor on the port (SetPort, StartMonitor, display) and returns
    // once the monitor has stopped using the port. false or an exception: the
    // run failed and the user is told.
    using ShowMonitor = std::function<bool(SerialPort& port, TProfile& profile)>;
    // The scan to run while nothing has been found; the workbench's own by
    // default. false: the run ends without the monitor even when the scan
    // found the equipment (the main window is closing).
    using DetectEquipment = std::function<bool()>;

    static constexpr const char* StartedLine = "Tools: remote control monitor started at ";
    static constexpr const char* ExitLine = "Tools: remote control monitor exit at ";
    static constexpr const char* NotFoundLine = "ERROR: unable to send data. Check connection";
    static constexpr const char* FailureText = "Unable to control equipment";
    static constexpr const char* ErrorCaption = "Kestralin error";

    MonitorLauncher(Workbench& workbench, ShowMonitor show, DetectEquipment detect = {});

    // true when the monitor was shown and ended without an error.
    bool ToolsMonitorExecute();

private:
    Workbench& m_workbench;
    ShowMonitor m_show;
    DetectEquipment m_detect;
};
