// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_availability.h"

bool CommandAvailability::UsableDuringTransfer(Command command)
{
    return command == Command::FileExit || command == Command::HelpAbout;
}

bool CommandAvailability::UsesPorts(Command command)
{
    return command == Command::SendData || command == Command::ReceiveData || command == Command::ToolsDetect
           || command == Command::ToolsTerm || command == Command::ToolsMonitor;
}

bool CommandAvailability::Enabled(Command command) const
{
    bool enabled = Rule(command);
    if (command == Command::ToolsMonitor && !m_monitorAllowed)
        enabled = false;
    if (m_busy && !UsableDuringTransfer(command))
        enabled = false;
    if (m_fleetBusy && UsesPorts(command))
        enabled = false;
    return enabled;
}

bool CommandAvailability::Enabled(Extra extra) const
{
    // The commands that read the profile or the equipment go with Send; the
    // backup opens as a file does. The two that open the port wait for the
    // fleet window as Send does. A trace starts or stops between transfers,
    // so that it holds whole exchanges.
    const bool sendable = Rule(Command::SendData) && !m_busy;
    switch (extra) {
    case Extra::SendSelected:
    case Extra::CompareEquipment:
        return sendable && !m_fleetBusy;
    case Extra::CompareFile:
        return sendable;
    case Extra::OpenBackup:
        return Rule(Command::FileOpen) && !m_busy;
    case Extra::SerialTrace:
        return !m_busy;
    }
    return false;
}
