// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window as one of the program's windows: it says why it waits
// while the main window holds a port, shows long results by their ends with
// the whole paths in the tool tip, and Ctrl+Q quits from it.

#include "app/ui/fleet_window.h"
#include "app/ui/mainform_fixture.h"
#include "app/ui/tmainform.h"
#include "link/port_table.h"
#include "sim/emulator_fleet.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class FleetWindowDeskTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path()); // the logs go here
    }
    void cleanup() { PortTable::SetCurrent(PortTable::Empty()); }

    void saysWhyItWaits_whileTheMainWindowHoldsAPort()
    {
        TMainForm form;
        form.show();
        form.FleetAction()->trigger();
        FleetWindow* fleet = form.GetFleetWindow();
        QVERIFY(fleet);
        auto* summary = fleet->findChild<QLabel*>(QStringLiteral("FleetSummary"));
        auto* detect = fleet->findChild<QPushButton*>(QStringLiteral("BtDetect"));
        QVERIFY(summary && detect);
        const QString idle = summary->text();
        const QString idleTip = detect->toolTip();
        QVERIFY(detect->isEnabled());

        // While a workflow of the main window runs, look at the fleet window.
        QSemaphore release;
        QString seen, seenTip;
        bool detectEnabled = true;
        QTimer::singleShot(0, &form, [&] {
            seen = summary->text();
            seenTip = detect->toolTip();
            detectEnabled = detect->isEnabled();
            release.release();
        });
        QVERIFY(form.RunWorkflowAndWait([&] { release.acquire(); }));
        QVERIFY(!detectEnabled);
        QCOMPARE(seen, QLatin1String(FleetWindow::WaitingText));
        QVERIFY(seenTip.contains(QLatin1String(FleetWindow::WaitingText)));
        // Once it has ended, the window is as it was.
        QTRY_VERIFY(detect->isEnabled());
        QCOMPARE(summary->text(), idle);
        QCOMPARE(detect->toolTip(), idleTip);
    }

    void longResults_keepTheirEnds_andTheToolTipHoldsTheWholePath()
    {
        EmulatorFleet meters;
        QString error;
        QVERIFY2(meters.Start(QList<EmulatorOptions>(1), &error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(meters.PortSpec(), &error));
        const QString folder = m_dir.filePath(QStringLiteral("a folder with a long name for the profiles of the day"));
        QVERIFY(QDir().mkpath(folder));

        TMainForm form;
        form.show();
        form.FleetAction()->trigger();
        FleetWindow* fleet = form.GetFleetWindow();
        fleet->SetFolderHook([&] { return folder; });
        QSignalSpy detected(fleet, &FleetWindow::DetectionFinished);
        fleet->DetectClick();
        QVERIFY(detected.wait(20000));
        QCOMPARE(fleet->Table()->rowCount(), 1);
        QSignalSpy finished(fleet, &FleetWindow::TransferFinished);
        fleet->ReceiveClick();
        QVERIFY(finished.wait(60000));

        QTableWidget* table = fleet->Table();
        QCOMPARE(table->textElideMode(), Qt::ElideMiddle);
        const QTableWidgetItem* result = table->item(0, FleetWindow::ResultColumn);
        QVERIFY(result);
        const QString file = fleet->Results().at(0).file;
        QVERIFY2(!file.isEmpty() && result->toolTip().contains(QDir::toNativeSeparators(file)), qPrintable(result->toolTip()));
        // In a narrow cell the name of the file stays in view.
        const QString shown = table->fontMetrics().elidedText(result->text(), table->textElideMode(), 200);
        QVERIFY2(shown.contains(QLatin1String(".pro")), qPrintable(shown));
    }

    void ctrlQ_quitsFromTheFleetWindow()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.FleetAction()->trigger();
        FleetWindow* fleet = form.GetFleetWindow();
        QVERIFY(QTest::qWaitForWindowExposed(fleet));
        QApplication::setActiveWindow(fleet);
        QVERIFY(QTest::qWaitForWindowActive(fleet));
        QTest::keyClick(fleet->Table(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!form.isVisible());
    }
};

QTEST_MAIN(FleetWindowDeskTest)
#include "fleet_window_desk_test.moc"
