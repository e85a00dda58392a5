// SPDX-License-Identifier: GPL-3.0-or-later
// The main window while meters are plugged in and pulled out: the default
// port table follows a scripted list of pseudo-terminals, and a folder of the
// test's own stands for /dev, so the window's watcher sees each plug.

#include "app/ui/mainform_fixture.h"
#include "app/ui/tmainform.h"
#include "link/port_table.h"
#include "link/port_watcher.h"
#include "link/scripted_port_devices.h"
#include "sim/equipment_emulator.h"
#include "tools/ui/terminal_window.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int WatchWaitMs = 15000;

QString PortToolTip(TMainForm& form)
{
    return form.statusBar()->findChild<QLabel*>(QStringLiteral("MainStatusBarPanel2"))->toolTip();
}

} // namespace

class TMainFormPortsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dev;
    std::shared_ptr<ScriptedPortDevices> m_devices;

    // What the kernel and udev do: the device is there and /dev changes.
    void Plug(const EquipmentEmulator& meter, const QString& description)
    {
        m_devices->Plug(meter.DevicePath(), description);
        QFile node(m_dev.filePath(QFileInfo(meter.DevicePath()).fileName()));
        QVERIFY(node.open(QIODevice::WriteOnly));
    }
    void Pull(const EquipmentEmulator& meter)
    {
        m_devices->Pull(meter.DevicePath());
        QVERIFY(QFile::remove(m_dev.filePath(QFileInfo(meter.DevicePath()).fileName())));
    }

    static void RunAndWait(TMainForm& form, Command command)
    {
        QSignalSpy finished(&form, &TMainForm::TransferFinished);
        form.Action(command)->trigger();
        QVERIFY(finished.wait(60000));
    }

private slots:
    void init()
    {
        QFile::remove(QDir::current().absoluteFilePath(QStringLiteral("KESTRALIN.LOG")));
        m_devices = std::make_shared<ScriptedPortDevices>();
        m_devices->SetWatchedFolders({m_dev.path()});
        FollowScriptedDevices(m_devices);
    }

    void cleanup()
    {
        PortTable::SetCurrent(PortTable::Empty());
        m_devices.reset();
    }

    void plugDetectPull()
    {
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        QVERIFY(PortToolTip(form).contains(QLatin1String("found by the next Detect")));

        EquipmentEmulator meter;
        QString error;
        QVERIFY2(meter.Start(&error), qPrintable(error));
        Plug(meter, QStringLiteral("FT232R USB UART, FTDI"));
        const QString connected = QStringLiteral("COM1: %1: connected").arg(meter.DevicePath());
        QTRY_VERIFY_WITH_TIMEOUT(LogLines(form).contains(connected), WatchWaitMs);
        QVERIFY2(PortToolTip(form).contains(QStringLiteral("COM1 -> %1 (FT232R USB UART, FTDI)").arg(meter.DevicePath())),
                 qPrintable(PortToolTip(form)));

        RunAndWait(form, Command::ToolsDetect);
        QVERIFY(form.Detected());
        QCOMPARE(form.StatusPanelText(2), QStringLiteral("COM1"));
        QCOMPARE(CountLines(LogLines(form), connected), 1); // the detection found nothing new

        Pull(meter);
        const QString gone = QStringLiteral("COM1: the equipment is no longer detected, its device has gone: %1").arg(meter.DevicePath());
        QTRY_VERIFY_WITH_TIMEOUT(LogLines(form).contains(gone), WatchWaitMs);
        QVERIFY(LogLines(form).contains(QStringLiteral("COM1: %1: disconnected").arg(meter.DevicePath())));
        QVERIFY(!form.Detected());
        QCOMPARE(form.Action(Command::ToolsDetect)->property("imageIndex").toInt(), 13);
        QVERIFY(form.StatusPanelText(1).isEmpty());
        QVERIFY(form.StatusPanelText(2).isEmpty());
        QVERIFY(PortToolTip(form).contains(QLatin1String("No serial ports are mapped")));
        QCOMPARE(dialogs.Unexpected(), 0);
    }

    // The workbench belongs to a running workflow: a plug it did not see at
    // its start is taken in once it has ended, once.
    void changeWhileAWorkflowRuns()
    {
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        auto* watcher = form.findChild<PortWatcher*>();
        QVERIFY(watcher);

        EmulatorOptions slow;
        slow.faults.replyDelayMs = 50; // a Receive that lasts a few seconds
        EquipmentEmulator meter(slow);
        EquipmentEmulator other;
        QString error;
        QVERIFY2(meter.Start(&error) && other.Start(&error), qPrintable(error));
        m_devices->Plug(meter.DevicePath());
        RunAndWait(form, Command::ToolsDetect);
        QVERIFY(form.Detected());

        QSignalSpy finished(&form, &TMainForm::TransferFinished);
        form.Action(Command::ReceiveData)->trigger();
        // Past the Receive's own refresh: it is reading.
        QTRY_VERIFY_WITH_TIMEOUT(LogLines(form).contains(QStringLiteral("loading configuration data...")), WatchWaitMs);
        QVERIFY(form.TransferRunning());
        m_devices->Plug(other.DevicePath());
        emit watcher->DevicesChanged();
        const QString connected = QStringLiteral("COM2: %1: connected").arg(other.DevicePath());
        QVERIFY(!LogLines(form).contains(connected));
        QVERIFY(finished.wait(60000));

        QCOMPARE(CountLines(LogLines(form), connected), 1);
        QVERIFY(PortToolTip(form).contains(QStringLiteral("COM2 -> ") + other.DevicePath()));
        QCOMPARE(dialogs.Unexpected(), 0);
    }

    // The terminal offers the detected port first: only while its device is
    // there, even when the window has not noticed the pull yet.
    void terminalAfterThePull()
    {
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        EquipmentEmulator meter;
        QString error;
        QVERIFY2(meter.Start(&error), qPrintable(error));
        m_devices->Plug(meter.DevicePath());
        RunAndWait(form, Command::ToolsDetect);
        QVERIFY(form.Detected());

        m_devices->Pull(meter.DevicePath()); // /dev does not change: no watcher event
        QTimer closer;
        connect(&closer, &QTimer::timeout, &form, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<TerminalWindow*>(w) && w->isVisible())
                    w->close();
            }
        });
        closer.start(100);
        form.Action(Command::ToolsTerm)->trigger();
        closer.stop();

        const QStringList lines = LogLines(form);
        const int started = int(lines.indexOf(QRegularExpression(QStringLiteral("Tools: terminal started at .*"))));
        const int gone = int(lines.indexOf(
            QStringLiteral("COM1: the equipment is no longer detected, its device has gone: %1").arg(meter.DevicePath())));
        QVERIFY2(started >= 0 && gone > started, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!form.Detected());
        QCOMPARE(dialogs.Unexpected(), 0);
    }

    void explicitTableIsNotWatched()
    {
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM3=/dev/null"), nullptr));
        TMainForm form;
        QVERIFY(form.findChild<PortWatcher*>() == nullptr);
    }
};

QTEST_MAIN(TMainFormPortsTest)
#include "tmainform_ports_test.moc"
