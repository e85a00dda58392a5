// SPDX-License-Identifier: GPL-3.0-or-later
// Which commands of the main window can be used: the workflows' own rule,
// held down by a running workflow and by the fleet window's work.

#include "app/command_availability.h"

#include <QTest>

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(CommandAvailability::Extra)

class CommandAvailabilityTest : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void extras_data();
    void extras();
};

void CommandAvailabilityTest::commands_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("rule");
    QTest::addColumn<bool>("monitorAllowed");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("fleetBusy");
    QTest::addColumn<bool>("enabled");

    using C = Command;
    // The rule alone.
    QTest::newRow("send as the rule says") << C::SendData << true << false << false << false << true;
    QTest::newRow("send disabled by the rule") << C::SendData << false << false << false << false << false;
    // A workflow on the worker holds everything but Exit and About.
    QTest::newRow("busy: send held") << C::SendData << true << false << true << false << false;
    QTest::newRow("busy: open held") << C::FileOpen << true << false << true << false << false;
    QTest::newRow("busy: editor held (it logs)") << C::ToolsEditor << true << false << true << false << false;
    QTest::newRow("busy: exit usable") << C::FileExit << true << false << true << false << true;
    QTest::newRow("busy: about usable") << C::HelpAbout << true << false << true << false << true;
    QTest::newRow("busy: a disabled exit stays disabled") << C::FileExit << false << false << true << false << false;
    // The fleet window holds the commands that open ports, no others.
    QTest::newRow("fleet: send held") << C::SendData << true << false << false << true << false;
    QTest::newRow("fleet: receive held") << C::ReceiveData << true << false << false << true << false;
    QTest::newRow("fleet: detect held") << C::ToolsDetect << true << false << false << true << false;
    QTest::newRow("fleet: terminal held") << C::ToolsTerm << true << false << false << true << false;
    QTest::newRow("fleet: monitor held") << C::ToolsMonitor << true << true << false << true << false;
    QTest::newRow("fleet: open usable") << C::FileOpen << true << false << false << true << true;
    QTest::newRow("fleet: editing usable") << C::EditPoint << true << false << false << true << true;
    QTest::newRow("fleet: editor usable") << C::ToolsEditor << true << false << false << true << true;
    // The monitor only with `kestralin --monitor`.
    QTest::newRow("monitor not allowed") << C::ToolsMonitor << true << false << false << false << false;
    QTest::newRow("monitor allowed") << C::ToolsMonitor << true << true << false << false << true;
    QTest::newRow("monitor allowed, rule off") << C::ToolsMonitor << false << true << false << false << false;
}

void CommandAvailabilityTest::commands()
{
    QFETCH(Command, command);
    QFETCH(bool, rule);
    QFETCH(bool, monitorAllowed);
    QFETCH(bool, busy);
    QFETCH(bool, fleetBusy);
    QFETCH(bool, enabled);

    CommandAvailability availability;
    for (int c = 0; c < CommandCount; ++c)
        availability.SetRule(Command(c), !rule); // the others' rule must not matter
    availability.SetRule(command, rule);
    availability.SetMonitorAllowed(monitorAllowed);
    availability.SetBusy(busy);
    availability.SetFleetBusy(fleetBusy);
    QCOMPARE(availability.Enabled(command), enabled);
}

void CommandAvailabilityTest::extras_data()
{
    QTest::addColumn<CommandAvailability::Extra>("extra");
    QTest::addColumn<bool>("sendRule");
    QTest::addColumn<bool>("openRule");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("fleetBusy");
    QTest::addColumn<bool>("enabled");

    using E = CommandAvailability::Extra;
    // Send selected and Compare with equipment go with Send and open the port.
    QTest::newRow("send selected with send") << E::SendSelected << true << true << false << false << true;
    QTest::newRow("send selected without send") << E::SendSelected << false << true << false << false << false;
    QTest::newRow("send selected busy") << E::SendSelected << true << true << true << false << false;
    QTest::newRow("send selected, fleet busy") << E::SendSelected << true << true << false << true << false;
    QTest::newRow("compare equipment, fleet busy") << E::CompareEquipment << true << true << false << true << false;
    QTest::newRow("compare equipment with send") << E::CompareEquipment << true << false << false << false << true;
    // Compare with file reads the profile only: the fleet does not hold it.
    QTest::newRow("compare file, fleet busy") << E::CompareFile << true << true << false << true << true;
    QTest::newRow("compare file busy") << E::CompareFile << true << true << true << false << false;
    QTest::newRow("compare file without send") << E::CompareFile << false << true << false << false << false;
    // Open backup goes with Open.
    QTest::newRow("open backup with open") << E::OpenBackup << false << true << false << true << true;
    QTest::newRow("open backup without open") << E::OpenBackup << true << false << false << false << false;
    QTest::newRow("open backup busy") << E::OpenBackup << true << true << true << false << false;
    // A trace starts or stops between transfers only.
    QTest::newRow("trace idle") << E::SerialTrace << false << false << false << true << true;
    QTest::newRow("trace busy") << E::SerialTrace << true << true << true << false << false;
}

void CommandAvailabilityTest::extras()
{
    QFETCH(CommandAvailability::Extra, extra);
    QFETCH(bool, sendRule);
    QFETCH(bool, openRule);
    QFETCH(bool, busy);
    QFETCH(bool, fleetBusy);
    QFETCH(bool, enabled);

    CommandAvailability availability;
    availability.SetRule(Command::SendData, sendRule);
    availability.SetRule(Command::FileOpen, openRule);
    availability.SetBusy(busy);
    availability.SetFleetBusy(fleetBusy);
    QCOMPARE(availability.Enabled(extra), enabled);
}

QTEST_GUILESS_MAIN(CommandAvailabilityTest)
#include "command_availability_test.moc"
