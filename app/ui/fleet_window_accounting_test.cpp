// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window accounts for every meter, offscreen against emulated
// meters: a silent meter of the table is a row with its reason, a verify's
// differing field is in the row's tool tip and the main log, and a Stop
// counts the meters as stopped, not failed.

#include "app/ui/fleet_window.h"
#include "app/ui/mainform_fixture.h"
#include "app/ui/tmainform.h"
#include "app/workbench.h"
#include "link/port_table.h"
#include "sim/emulator_fleet.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

class FleetWindowAccountingTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        PortTable::SetCurrent(PortTable::Empty());
        QDir(FleetRun::DefaultLogDir()).removeRecursively();
    }

    void silentMeterDifferenceAndStop()
    {
        QList<EmulatorOptions> options(3);
        options[0].faults.corruptWrite = 4;  // point 3 reads back otherwise
        options[1].faults.silentAfter = 0;   // never answers
        options[2].faults.replyDelayMs = 40; // slow: still at work when stopped
        EmulatorFleet fleet;
        QString error;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(fleet.PortSpec(), &error));

        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        form.Action(Command::FileNew)->trigger();
        form.FleetAction()->trigger();
        FleetWindow* window = form.GetFleetWindow();
        QSignalSpy detected(window, &FleetWindow::DetectionFinished);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtDetect")), Qt::LeftButton);
        QVERIFY(detected.wait(30000));
        QTableWidget* table = window->Table();
        // Two meters, then the silent one, named with its reason.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(2, FleetWindow::PortColumn)->text(), QStringLiteral("COM2"));
        QCOMPARE(table->item(2, FleetWindow::ResultColumn)->text(), QStringLiteral("no answer (no XON within 3.4 s)"));
        auto* summary = window->findChild<QLabel*>(QStringLiteral("FleetSummary"));
        QVERIFY2(summary->text().contains(QStringLiteral("No meter answered on COM2")), qPrintable(summary->text()));
        QVERIFY(LogLines(form).contains(QStringLiteral("Fleet: COM2: no answer (no XON within 3.4 s)")));

        // Send, and stop once the first meter has finished.
        QSignalSpy finished(window, &FleetWindow::TransferFinished);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtSend")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window->Results().value(0).kind == FleetResult::Kind::NotVerified, 30000);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtStop")), Qt::LeftButton);
        QVERIFY(finished.wait(30000));

        const QString tip = table->item(0, FleetWindow::ResultColumn)->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("point 3 \"Tuning frequency at first IF\": sent 1178.000 MHz, read 1178.001 MHz")),
                 qPrintable(tip));
        QVERIFY(!LogLines(form).filter(QStringLiteral("Fleet: COM1 verify: point 3 ")).isEmpty());
        QCOMPARE(window->Results().value(1).kind, FleetResult::Kind::Stopped);
        QVERIFY2(summary->text().startsWith(QStringLiteral("0 of 2 meter(s) done, 1 failed, 1 stopped")),
                 qPrintable(summary->text()));
    }
};

QTEST_MAIN(FleetWindowAccountingTest)
#include "fleet_window_accounting_test.moc"
