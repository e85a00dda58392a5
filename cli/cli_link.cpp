// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_link.h"

#include "cli/cli_frontend.h"
#include "link/port_table.h"

namespace {
bool g_mappedPortsOnly = false;
} // namespace

bool OnlyMappedPortsShown()
{
    return g_mappedPortsOnly;
}

QString NoEquipmentText()
{
    QStringList names;
    if (g_mappedPortsOnly) {
        for (int i = 0; i < PortSlots; ++i) {
            if (!PortTable::Current().DevicePath(i).isEmpty())
                names << PortTable::NameOf(i);
        }
    }
    if (names.isEmpty())
        return QStringLiteral("no equipment found on COM1 to COM16");
    const QString last = names.takeLast();
    return QStringLiteral("no equipment found on %1").arg(names.isEmpty() ? last : names.join(QLatin1String(", ")) + QLatin1String(" and ") + last);
}

bool SetUpCliLink(const CliOptions& options, CliDemo* demo, QString* error)
{
    if (options.demoFleetGiven) {
        bool ok = false;
        const int count = options.demoFleet.toInt(&ok);
        if (!ok || count < 1 || count > PortSlots) {
            *error = QStringLiteral("--demo-fleet needs a number of meters from 1 to %1, not '%2'")
                         .arg(PortSlots)
                         .arg(options.demoFleet);
            return false;
        }
        if (options.portsGiven && options.ports.contains(QLatin1Char('='))) {
            *error = QStringLiteral("--demo-fleet maps the emulated meters as COM1..COM%1 and cannot be combined with a --ports map").arg(count);
            return false;
        }
        if (options.demo) {
            *error = QStringLiteral("give either --demo or --demo-fleet, not both");
            return false;
        }
    }
    if (options.demo && options.portsGiven) {
        *error = QStringLiteral("--demo maps the emulated equipment as COM3 and cannot be combined with --ports");
        return false;
    }

    LinkChoice choice;
    choice.demo = options.demo;
    choice.portsGiven = options.portsGiven;
    choice.ports = options.ports;
    if (options.demoFleetGiven)
        choice.demoFleet = options.demoFleet.toInt();
    DemoEquipment unkept;
    const LinkSetupFailure failed = SetUpLink(choice, demo ? demo : &unkept);
    switch (failed.stage) {
    case LinkSetupFailure::Stage::None:
        break;
    case LinkSetupFailure::Stage::EmulatedMeters:
        *error = QStringLiteral("the emulated meters cannot start: %1").arg(failed.reason);
        return false;
    case LinkSetupFailure::Stage::Emulator:
        *error = QStringLiteral("the emulated equipment cannot start: %1").arg(failed.reason);
        return false;
    case LinkSetupFailure::Stage::Table:
        // FromEnvironment's error names the variable already.
        *error = options.portsGiven ? QStringLiteral("--ports: %1").arg(failed.reason) : failed.reason;
        return false;
    }
    // A map given with --ports or KESTRALIN_PORTS: the scan names only its
    // ports. An empty map maps nothing, and the scan says so for every port.
    g_mappedPortsOnly = false;
    const PortTable& table = PortTable::Current();
    if (!options.demo && !options.demoFleetGiven && !table.FollowsDevices()) {
        for (int i = 0; i < PortSlots && !g_mappedPortsOnly; ++i)
            g_mappedPortsOnly = !table.DevicePath(i).isEmpty();
    }
    return true;
}

void ExplainNoEquipment(const CliCall& call, const CliFrontEnd& ui, const QString& consequence)
{
    call.Note(NoEquipmentText() + consequence);
    if (PortTable::Current().Entries().isEmpty())
        call.Note(QStringLiteral("no serial port is present or mapped (see --ports and %1)")
                      .arg(QLatin1String(PortTable::EnvironmentVariable)));
    for (const QString& problem : ui.Problems())
        call.Note(problem);
    // Where nothing answered, why each port that opened stayed silent.
    for (const QString& silent : ui.SilentPorts())
        call.Note(silent);
}
