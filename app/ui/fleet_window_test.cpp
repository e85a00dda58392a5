// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window offscreen with three emulated meters on real
// pseudo-terminals: Detect fills the table, Send and Receive work every meter
// at once while the main window paints and holds its port commands, a failed
// meter is shown as such and stops nobody, Stop ends the rest.

#include "app/ui/mainform_fixture.h"
#include "app/ui/fleet_window.h"
#include "app/ui/tmainform.h"
#include "app/send_line.h"
#include "app/workbench.h"
#include "base/file_name.h"
#include "link/port_table.h"
#include "profile/tprofile.h"
#include "sim/emulator_fleet.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray Applied(QByteArray memory, const FileLines& lines)
{
    for (const QByteArray& line : lines) {
        const SendLine parsed = ClassifySendLine(line);
        if (parsed.kind == SendLine::Kind::Command)
            EquipmentEmulator::ApplyWriteCommand(parsed.command, &memory);
    }
    return memory;
}

QString Cell(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

class FleetWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The meters' logs of an earlier case.
        const QDir here = QDir::current();
        for (const QString& name : here.entryList({QStringLiteral("fleet-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(here.filePath(name)).removeRecursively();
    }

    void cleanup() { PortTable::SetCurrent(PortTable::Empty()); }

    void detectSendAndReceiveThreeMeters()
    {
        QList<EmulatorOptions> options(3);
        options[1].modelName = "QUARTEL-3S";
        options[1].versionText = "2.10";
        options[2].faults.nakAtWrite = 5; // the fifth write of meter 3 is refused
        for (EmulatorOptions& o : options)
            o.faults.replyDelayMs = 2; // long enough to be seen at work
        EmulatorFleet fleet;
        QString error;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(fleet.PortSpec(), &error));

        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        form.Action(Command::FileNew)->trigger();
        form.GetProfile().SetMinDetLev(42);

        QVERIFY(form.FleetAction());
        QCOMPARE(form.FleetAction()->text(), QStringLiteral("&Program several meters..."));
        form.FleetAction()->trigger();
        FleetWindow* fleetDlg = form.GetFleetWindow();
        QVERIFY(fleetDlg && fleetDlg->isVisible());
        auto* detect = fleetDlg->findChild<QPushButton*>(QStringLiteral("BtDetect"));
        auto* send = fleetDlg->findChild<QPushButton*>(QStringLiteral("BtSend"));
        auto* receive = fleetDlg->findChild<QPushButton*>(QStringLiteral("BtReceive"));
        auto* stop = fleetDlg->findChild<QPushButton*>(QStringLiteral("BtStop"));
        QVERIFY(detect && send && receive && stop);
        QVERIFY(!send->isEnabled()); // nothing detected yet

        QSignalSpy detected(fleetDlg, &FleetWindow::DetectionFinished);
        QTest::mouseClick(detect, Qt::LeftButton);
        QVERIFY(detected.wait(20000));
        QTableWidget* table = fleetDlg->Table();
        QCOMPARE(table->rowCount(), 3);
        const QStringList models {"KESTRALIN+", "QUARTEL-3S", "KESTRALIN+"};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(Cell(table, row, FleetWindow::PortColumn), QStringLiteral("COM%1").arg(row + 1));
            QCOMPARE(Cell(table, row, FleetWindow::DeviceColumn), fleet.Meter(row).DevicePath());
            QCOMPARE(Cell(table, row, FleetWindow::ModelColumn), models[row]);
        }
        QCOMPARE(Cell(table, 1, FleetWindow::VersionColumn), QStringLiteral("2.10"));
        QVERIFY(send->isEnabled() && receive->isEnabled() && !stop->isEnabled());

        // Send: at every step a meter reports, the windows are checked.
        bool portsHeld = true, stopOffered = true;
        int steps = 0;
        for (int row = 0; row < 3; ++row) {
            auto* bar = qobject_cast<QProgressBar*>(table->cellWidget(row, FleetWindow::ProgressColumn));
            QVERIFY(bar);
            connect(bar, &QProgressBar::valueChanged, &form, [&](int value) {
                if (value <= 0)
                    return;
                ++steps;
                for (Command c : {Command::SendData, Command::ReceiveData, Command::ToolsDetect, Command::ToolsTerm})
                    portsHeld = portsHeld && !form.Action(c)->isEnabled();
                // The Tools menu's other commands that open the port too.
                for (const char* name : {"ToolsSendSelected", "ToolsCompareEquipment"})
                    portsHeld = portsHeld && !form.findChild<QAction*>(QLatin1String(name))->isEnabled();
                stopOffered = stopOffered && stop->isEnabled() && !send->isEnabled() && !detect->isEnabled();
            });
        }
        QSignalSpy finished(fleetDlg, &FleetWindow::TransferFinished);
        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY(!form.Action(Command::SendData)->isEnabled());
        QVERIFY(finished.wait(60000));
        QVERIFY(steps >= 69 + 78 + 69 && portsHeld && stopOffered);
        for (int row = 0; row < 3; ++row)
            disconnect(table->cellWidget(row, FleetWindow::ProgressColumn), nullptr, &form, nullptr);
        QVERIFY(form.Action(Command::SendData)->isEnabled());
        QVERIFY(form.Action(Command::ToolsDetect)->isEnabled());
        QVERIFY(form.findChild<QAction*>(QStringLiteral("ToolsSendSelected"))->isEnabled());
        QVERIFY(form.findChild<QAction*>(QStringLiteral("ToolsCompareEquipment"))->isEnabled());

        for (int row : {0, 1}) {
            QVERIFY2(Cell(table, row, FleetWindow::ResultColumn).startsWith(QStringLiteral("sent and verified (")),
                     qPrintable(Cell(table, row, FleetWindow::ResultColumn)));
            const FileLines sent = FleetLinesFor(form.GetProfile(), QStringLiteral("Untitled.PRO"), fleetDlg->Meters()[row].modelCode);
            QCOMPARE(fleet.Meter(row).Memory(), Applied(EquipmentEmulator::DefaultMemory(models[row].toLatin1()), sent));
        }
        // Lines 1-5 header, 6 comment, 7 configuration, 8 comment, 9.. points: the fifth write is line 12.
        QVERIFY2(Cell(table, 2, FleetWindow::ResultColumn).startsWith(QStringLiteral("failed at line 12")),
                 qPrintable(Cell(table, 2, FleetWindow::ResultColumn)));
        QCOMPARE(fleetDlg->Results()[2].kind, FleetResult::Kind::Failed);
        auto* bar = qobject_cast<QProgressBar*>(table->cellWidget(0, FleetWindow::ProgressColumn));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY2(bar->text().startsWith(QStringLiteral("verifying ")), qPrintable(bar->text()));

        // Every meter's log on file; the main window's log tells the results.
        for (int row = 0; row < 3; ++row) {
            QFile log(QDir(fleetDlg->LogFolder()).filePath(PortLogFileName(QStringLiteral("COM%1").arg(row + 1))));
            QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
            QVERIFY(log.readAll().contains(row == 2 ? QByteArray("error at: ") : QByteArray("Untitled.PRO sent to remote equipment")));
        }
        const QStringList lines = LogLines(form);
        QCOMPARE(CountStartingWith(lines, QStringLiteral("Fleet: COM1 KESTRALIN+: sent and verified")), 1);
        QCOMPARE(CountStartingWith(lines, QStringLiteral("Fleet: COM3 KESTRALIN+: failed at line 12")), 1);
        QCOMPARE(CountStartingWith(lines, QStringLiteral("Fleet: send data exit at ")), 1);
        QVERIFY(form.GetWorkbench().Modified()); // the document is as it was
        QCOMPARE(form.GetWorkbench().Lines().size(), 0);

        // Receive into a folder the hook names.
        QTemporaryDir into;
        fleetDlg->SetFolderHook([&] { return into.path(); });
        QTest::mouseClick(receive, Qt::LeftButton);
        QVERIFY(finished.wait(60000));
        for (int row = 0; row < 3; ++row) {
            const QString file = into.filePath(QStringLiteral("COM%1_%2.pro").arg(row + 1).arg(models[row]));
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QCOMPARE(fleetDlg->Results()[row].file, file);
            QVERIFY(Cell(table, row, FleetWindow::ResultColumn).startsWith(QStringLiteral("received into ")));
        }
        QCOMPARE(dialogs.Unexpected(), 0);
    }

    void stopEndsTheMetersAndSendNeedsAProfile()
    {
        QList<EmulatorOptions> options(3);
        for (EmulatorOptions& o : options)
            o.faults.wirePacing = true;
        EmulatorFleet fleet;
        QString error;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(fleet.PortSpec(), &error));

        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        form.FleetAction()->trigger();
        FleetWindow* fleetDlg = form.GetFleetWindow();
        QSignalSpy detected(fleetDlg, &FleetWindow::DetectionFinished);
        fleetDlg->DetectClick();
        QVERIFY(detected.wait(20000));
        QCOMPARE(fleetDlg->Meters().size(), 3);

        // No document yet: the window says so and nothing goes out.
        dialogs.Reply(MessageReply::Ok);
        fleetDlg->SendClick();
        QCOMPARE(dialogs.Asked().size(), 1);
        QVERIFY(dialogs.Asked()[0].text.startsWith(QStringLiteral("There is no profile to send")));
        QVERIFY(!fleetDlg->Busy());

        form.Action(Command::FileNew)->trigger();
        QSignalSpy finished(fleetDlg, &FleetWindow::TransferFinished);
        fleetDlg->SendClick();
        QTRY_VERIFY(fleetDlg->Table()->item(0, FleetWindow::ResultColumn)->text() == QStringLiteral("backing up"));
        fleetDlg->StopClick();
        QVERIFY(finished.wait(20000));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(fleetDlg->Results()[row].kind, FleetResult::Kind::Stopped);
            QVERIFY(!fleet.Meter(row).Commands().contains("*RST"));
        }
        QVERIFY(form.Action(Command::SendData)->isEnabled());
    }

    void fastDetectionIsACheckableSetting()
    {
        Settings::Open()->remove(QLatin1String(Workbench::FastDetectionSettingsKey));
        {
            TMainForm form;
            QAction* fast = form.FastDetectionAction();
            QVERIFY(fast && fast->isCheckable() && !fast->isChecked());
            QCOMPARE(fast->text(), QStringLiteral("&Fast detection (all ports at once)"));
            fast->trigger();
            QVERIFY(form.GetWorkbench().FastDetection());
        }
        TMainForm again;
        QVERIFY(again.FastDetectionAction()->isChecked());
        QVERIFY(again.GetWorkbench().FastDetection());
        again.FastDetectionAction()->trigger();
        QVERIFY(!Settings::Open()->value(QLatin1String(Workbench::FastDetectionSettingsKey)).toBool());
    }
};

QTEST_MAIN(FleetWindowTest)
#include "fleet_window_test.moc"
