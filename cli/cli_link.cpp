// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_link.h"

#include "cli/cli_frontend.h"
#include "link/port_table.h"

#include <QList>
#include "sim/emulator_fleet.h"
#include "sim/equipment_emulator.h"

CliDemo::CliDemo() = default;
CliDemo::~CliDemo() = default;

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
        // Current KESTRALINs, as the --demo meter.
        EmulatorOptions emulated;
        emulated.modelName = "KESTRALIN";
        emulated.versionText = "3.40";
        auto fleet = std::make_unique<EmulatorFleet>();
        QString why;
        if (!fleet->Start(QList<EmulatorOptions>(count, emulated), &why)) {
            *error = QStringLiteral("the emulated meters cannot start: %1").arg(why);
            return false;
        }
        QString parseError;
        const std::optional<PortTable> table = PortTable::Parse(fleet->PortSpec(), &parseError);
        if (!table) {
            *error = QStringLiteral("the emulated meters cannot be mapped: %1").arg(parseError);
            return false;
        }
        PortTable::SetCurrent(*table);
        if (demo)
            demo->fleet = std::move(fleet);
        return true;
    }
    if (options.demo) {
        if (options.portsGiven) {
            *error = QStringLiteral("--demo maps the emulated equipment as COM3 and cannot be combined with --ports");
            return false;
        }
        // The demo meter is a current KESTRALIN, as a newcomer would plug in.
        EmulatorOptions emulated;
        emulated.modelName = "KESTRALIN";
        emulated.versionText = "3.40";
        auto emulator = std::make_unique<EquipmentEmulator>(emulated);
        QString why;
        if (!emulator->Start(&why)) {
            *error = QStringLiteral("the emulated equipment cannot start: %1").arg(why);
            return false;
        }
        QString parseError;
        const std::optional<PortTable> table =
            PortTable::Parse(QStringLiteral("COM3=") + emulator->DevicePath(), &parseError);
        if (!table) {
            *error = QStringLiteral("the emulated equipment's device %1 cannot be mapped: %2")
                         .arg(emulator->DevicePath(), parseError);
            return false;
        }
        PortTable::SetCurrent(*table);
        if (demo)
            demo->meter = std::move(emulator);
        return true;
    }

    QString parseError;
    const std::optional<PortTable> table = options.portsGiven
        ? PortTable::Parse(options.ports, &parseError)
        : PortTable::FromEnvironment(&parseError);
    if (!table) {
        // FromEnvironment's error names the variable already.
        *error = options.portsGiven ? QStringLiteral("--ports: %1").arg(parseError) : parseError;
        return false;
    }
    PortTable::SetCurrent(*table);
    return true;
}

void ExplainNoEquipment(const CliCall& call, const CliFrontEnd& ui, const QString& consequence)
{
    call.Note(QLatin1String(NoEquipmentFound) + consequence);
    if (PortTable::Current().Entries().isEmpty())
        call.Note(QStringLiteral("no serial port is present or mapped (see --ports and %1)")
                      .arg(QLatin1String(PortTable::EnvironmentVariable)));
    for (const QString& problem : ui.Problems())
        call.Note(problem);
    // Where nothing answered, why each port that opened stayed silent.
    for (const QString& silent : ui.SilentPorts())
        call.Note(silent);
}
