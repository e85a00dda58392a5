// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/link_setup.h"

#include "link/port_table.h"
#include "sim/emulator_fleet.h"
#include "sim/equipment_emulator.h"

#include <QList>

DemoEquipment::DemoEquipment() = default;
DemoEquipment::~DemoEquipment() = default;

void DemoEquipment::Stop()
{
    if (meter)
        meter->Stop();
    if (fleet)
        fleet->Stop();
}

LinkSetupFailure SetUpLink(const LinkChoice& choice, DemoEquipment* demo)
{
    using Stage = LinkSetupFailure::Stage;
    EmulatorOptions emulated;
    emulated.modelName = "KESTRALIN";
    emulated.versionText = "3.40";
    emulated.faults.wirePacing = choice.wirePacing;

    QString spec;
    QString parseError;
    std::optional<PortTable> table;
    if (choice.demoFleet > 0) {
        auto fleet = std::make_unique<EmulatorFleet>();
        QString why;
        if (!fleet->Start(QList<EmulatorOptions>(choice.demoFleet, emulated), &why))
            return {Stage::EmulatedMeters, why};
        table = PortTable::Parse(fleet->PortSpec(), &parseError);
        if (!table)
            return {Stage::EmulatedMeters, QStringLiteral("they cannot be mapped: %1").arg(parseError)};
        demo->fleet = std::move(fleet);
    } else if (choice.demo) {
        auto meter = std::make_unique<EquipmentEmulator>(emulated);
        QString why;
        if (!meter->Start(&why))
            return {Stage::Emulator, why};
        table = PortTable::Parse(QStringLiteral("COM3=") + meter->DevicePath(), &parseError);
        if (!table)
            return {Stage::Emulator,
                    QStringLiteral("its device %1 cannot be mapped: %2").arg(meter->DevicePath(), parseError)};
        demo->meter = std::move(meter);
    } else {
        table = choice.portsGiven ? PortTable::Parse(choice.ports, &parseError)
                                  : PortTable::FromEnvironment(&parseError);
        if (!table)
            return {Stage::Table, parseError};
    }
    PortTable::SetCurrent(*table);
    return {};
}
