// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frontend.h"

#include <array>

// Which of the main window's commands can be used now: what the workflows
// last said of each command (Rule), held down while a workflow runs on the
// worker thread (the commands that could touch the port, the profile, the
// file lines or the log) and while the fleet window works (the commands that
// open ports). Free of widgets; the window applies the answers to its actions.
class CommandAvailability {
public:
    // The commands besides the fifteen of the action list.
    enum class Extra { SendSelected, CompareEquipment, CompareFile, OpenBackup, SerialTrace };

    // Usable while a workflow runs: they touch neither the port, the
    // profile, the file-lines list nor the log the workflow is writing (the
    // text editor's launcher logs, so it waits too).
    static bool UsableDuringTransfer(Command command);
    // Held disabled while the fleet window works: they open ports.
    static bool UsesPorts(Command command);

    void SetRule(Command command, bool enabled) { m_rule[std::size_t(command)] = enabled; }
    bool Rule(Command command) const { return m_rule[std::size_t(command)]; }
    // `kestralin --monitor`: only then can the Monitor command be used.
    void SetMonitorAllowed(bool allowed) { m_monitorAllowed = allowed; }
    bool MonitorAllowed() const { return m_monitorAllowed; }
    void SetBusy(bool busy) { m_busy = busy; }
    void SetFleetBusy(bool busy) { m_fleetBusy = busy; }

    bool Enabled(Command command) const;
    bool Enabled(Extra extra) const;

private:
    std::array<bool, CommandCount> m_rule {};
    bool m_monitorAllowed = false;
    bool m_busy = false;
    bool m_fleetBusy = false;
};
