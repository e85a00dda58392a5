// SPDX-License-Identifier: GPL-3.0-or-later
// Meters plugged in and pulled out while the program runs: the workbench's
// detections against emulated equipment on pseudo-terminals, the default port
// table following a scripted list of present devices.

#include "app/workbench.h"
#include "link/port_table.h"
#include "link/scripted_port_devices.h"
#include "link/serial_lock_file.h"
#include "sim/equipment_emulator.h"
#include "tests/recorder_frontend.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {

std::unique_ptr<EquipmentEmulator> startMeter(const QByteArray& model = "KESTRALIN+")
{
    EmulatorOptions options;
    options.modelName = model;
    options.versionText = "3.40";
    auto emulator = std::make_unique<EquipmentEmulator>(options);
    QString error;
    if (!emulator->Start(&error)) {
        qWarning("emulator: %s", qPrintable(error));
        return nullptr;
    }
    return emulator;
}

// The workflows that detect first while nothing is detected.
bool runWorkflow(Workbench& wb, const QString& workflow)
{
    if (workflow == QLatin1String("detect")) {
        wb.ToolsDetectExecute();
        return wb.Detected();
    }
    if (workflow == QLatin1String("send"))
        return wb.SendDataExecute();
    if (workflow == QLatin1String("compare"))
        return wb.CompareWithEquipment().read;
    return wb.ReceiveDataExecute();
}

QStringList linesStartingWith(const QStringList& log, const QString& start)
{
    QStringList found;
    for (const QString& line : log) {
        if (line.startsWith(start))
            found << line;
    }
    return found;
}

// The lines of the port table's refresh, which come before anything else the
// workflow does with a port.
QStringList refreshLines(const QStringList& log)
{
    QStringList found;
    for (const QString& line : log) {
        if (line.startsWith(QLatin1String("Detecting equipment")) || line.endsWith(QLatin1String(" OK")))
            break;
        if (line.endsWith(QLatin1String(": connected")) || line.endsWith(QLatin1String(": disconnected"))
            || line.contains(QLatin1String("the equipment is no longer detected")))
            found << line;
    }
    return found;
}

} // namespace

class PortHotplugTest : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedPortDevices> m_devices;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Kestralin"));
        QCoreApplication::setApplicationName(QStringLiteral("kestralin"));
    }

    void init()
    {
        m_devices = std::make_shared<ScriptedPortDevices>();
        FollowScriptedDevices(m_devices);
    }

    void cleanup()
    {
        PortTable::SetCurrent(PortTable::Empty());
    }

    void meterPluggedInAfterStart_data()
    {
        QTest::addColumn<QString>("workflow");
        QTest::newRow("Detect") << "detect";
        QTest::newRow("Send") << "send";
        QTest::newRow("Receive") << "receive";
        QTest::newRow("Compare with equipment") << "compare";
    }

    void meterPluggedInAfterStart()
    {
        QFETCH(QString, workflow);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        wb.ToolsDetectExecute(); // nothing plugged in yet
        QVERIFY(!wb.Detected());

        auto meter = startMeter();
        QVERIFY(meter);
        m_devices->Plug(meter->DevicePath(), QStringLiteral("FT232R USB UART"));
        ui.log.clear();
        ui.replies = {MessageReply::No}; // Receive: do not save the new document
        QVERIFY(runWorkflow(wb, workflow));

        QVERIFY(wb.Detected());
        QCOMPARE(wb.DetectedPortIndex(), 0);
        QCOMPARE(refreshLines(ui.log), QStringList {QStringLiteral("COM1: %1: connected").arg(meter->DevicePath())});
        QCOMPARE(ui.log.count(QStringLiteral("COM1 -> KESTRALIN+ ver3.40")), 1);
        QCOMPARE(ui.panels[2], QStringLiteral("COM1"));
        QCOMPARE(PortTable::Current().Description(0), QStringLiteral("FT232R USB UART"));
    }

    // A second adapter, first in the default order, comes in: the meter keeps
    // its name and the program goes straight to it.
    void meterKeepsItsNameWhenAnotherComesFirst()
    {
        auto meter = startMeter();
        auto other = startMeter("QUARTEL-3S");
        QVERIFY(meter && other);
        m_devices->Plug(meter->DevicePath());
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        wb.ToolsDetectExecute();
        QCOMPARE(wb.DetectedPortIndex(), 0);

        // A USB adapter sorts before the meter's pseudo-terminal.
        m_devices->Plug(other->DevicePath(), QString(), QStringLiteral("/dev/ttyUSB0"));
        meter->ClearCommands();
        ui.log.clear();
        QVERIFY(wb.SendDataExecute());

        QCOMPARE(refreshLines(ui.log), QStringList {QStringLiteral("COM2: %1: connected").arg(other->DevicePath())});
        QVERIFY(!ui.log.contains(QStringLiteral("Detecting equipment and COM port")));
        QCOMPARE(PortTable::Current().DevicePath(0), meter->DevicePath());
        QVERIFY(meter->Commands().contains("*RST"));
        QVERIFY(other->Commands().isEmpty());
        QCOMPARE(ui.panels[2], QStringLiteral("COM1"));
    }

    // The meter's adapter is pulled: its name is freed and the program is not
    // detected any more; the next detection scans what is there now.
    void pulledMeterIsNoLongerDetected_data()
    {
        QTest::addColumn<bool>("replaced"); // another meter plugged in meanwhile, taking the freed name
        QTest::addColumn<QString>("workflow");
        QTest::newRow("pulled, Send") << false << "send";
        QTest::newRow("pulled, Receive") << false << "receive";
        QTest::newRow("pulled, Detect") << false << "detect";
        QTest::newRow("pulled, Compare with equipment") << false << "compare";
        QTest::newRow("another meter on its name, Send") << true << "send";
    }

    void pulledMeterIsNoLongerDetected()
    {
        QFETCH(bool, replaced);
        QFETCH(QString, workflow);
        auto meter = startMeter();
        QVERIFY(meter);
        m_devices->Plug(meter->DevicePath());
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        wb.ToolsDetectExecute();
        QVERIFY(wb.Detected());

        m_devices->Pull(meter->DevicePath());
        std::unique_ptr<EquipmentEmulator> second;
        if (replaced) {
            second = startMeter("KESTRALIN");
            QVERIFY(second);
            m_devices->Plug(second->DevicePath());
        }
        ui.log.clear();
        ui.replies = {MessageReply::No};
        const bool done = runWorkflow(wb, workflow);

        const QString gone = meter->DevicePath();
        QStringList expected {QStringLiteral("COM1: %1: disconnected").arg(gone)};
        if (replaced)
            expected << QStringLiteral("COM1: %1: connected").arg(second->DevicePath());
        expected << QStringLiteral("COM1: the equipment is no longer detected, its device has gone: %1").arg(gone);
        QCOMPARE(refreshLines(ui.log), expected);
        QVERIFY(ui.log.contains(QStringLiteral("Detecting equipment and COM port")));
        QCOMPARE(done, replaced);
        QCOMPARE(wb.Detected(), replaced);
        QCOMPARE(ui.panels[2], replaced ? QStringLiteral("COM1") : QString());
        if (replaced) {
            QCOMPARE(ui.log.count(QStringLiteral("COM1 -> KESTRALIN ver3.40")), 1);
            QVERIFY(second->Commands().contains("*RST"));
        }
        QVERIFY(!meter->Commands().contains("*RST"));
    }

    // Refreshing by itself (the GUI does when /dev changes) un-detects at once.
    void refreshAloneUndetects()
    {
        auto meter = startMeter();
        QVERIFY(meter);
        m_devices->Plug(meter->DevicePath());
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.ToolsDetectExecute();
        QVERIFY(wb.Detected());
        ui.log.clear();
        wb.RefreshPorts();
        QVERIFY(ui.log.isEmpty()); // nothing changed
        QVERIFY(wb.Detected());

        m_devices->Pull(meter->DevicePath());
        wb.RefreshPorts();
        QCOMPARE(ui.log.size(), 2);
        QCOMPARE(ui.detectImage, 13);
        QVERIFY(!wb.Detected());
        QCOMPARE(wb.DetectedPortIndex(), -1);
        QVERIFY(ui.panels[1].isEmpty());
        QVERIFY(ui.panels[2].isEmpty());
    }

    // A meter reached through its stable name honours the lock another serial
    // program (minicom) holds for the node behind it, and takes that lock itself.
    void stableNameTakesTheNodesLock()
    {
#ifdef _WIN32
        QSKIP("POSIX only: lock files and stable /dev/serial/by-id names exist on POSIX systems only");
#else
        QTemporaryDir locks;
        QTemporaryDir byId;
        const QByteArray testLocks = qgetenv(SerialLockFile::FolderVariable);
        qputenv(SerialLockFile::FolderVariable, locks.path().toLocal8Bit());
        const auto restore = qScopeGuard([&testLocks] { qputenv(SerialLockFile::FolderVariable, testLocks); });
        auto meter = startMeter();
        QVERIFY(meter);
        const QString stable = byId.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A5-if00-port0"));
        QVERIFY(QFile::link(meter->DevicePath(), stable));
        m_devices->Plug(stable, QStringLiteral("FT232R USB UART"), meter->DevicePath());

        const QString nodeLock = SerialLockFile::PathFor(meter->DevicePath());
        QCOMPARE(SerialLockFile::PathFor(stable), nodeLock);
        QFile held(nodeLock);
        QVERIFY(held.open(QIODevice::WriteOnly));
        held.write(QByteArray::number(qint64(getppid())).rightJustified(10, ' ') + '\n');
        held.close();

        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.ToolsDetectExecute();
        QVERIFY2(!wb.Detected(), qPrintable(ui.log.join(QLatin1Char('\n'))));
        QVERIFY(ui.log.contains(QStringLiteral("COM1 not available")));

        QVERIFY(QFile::remove(nodeLock));
        wb.ToolsDetectExecute();
        QVERIFY(wb.Detected());
        QCOMPARE(PortTable::Current().DevicePath(0), stable);
#endif
    }

    // KESTRALIN_PORTS and --ports: the table and the log are as they always were.
    void explicitTableNeverChanges()
    {
        auto meter = startMeter();
        QVERIFY(meter);
        m_devices->Plug(QStringLiteral("/dev/pts/999"));
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM3=") + meter->DevicePath(), nullptr));
        const PortTable* table = &PortTable::Current();
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        ui.log.clear();
        wb.ToolsDetectExecute();
        QCOMPARE(ui.log.first(), QStringLiteral("Detecting equipment and COM port"));
        QVERIFY(linesStartingWith(ui.log, QStringLiteral("COM3:")).isEmpty());
        QVERIFY(wb.Detected());

        m_devices->Pull(QStringLiteral("/dev/pts/999"));
        ui.log.clear();
        wb.RefreshPorts();
        QVERIFY(ui.log.isEmpty());
        QVERIFY(wb.SendDataExecute());
        QVERIFY(!ui.log.contains(QStringLiteral("Detecting equipment and COM port")));
        QCOMPARE(&PortTable::Current(), table);
        QCOMPARE(PortTable::Current().ToSpec(), QStringLiteral("COM3=") + meter->DevicePath());
    }
};

QTEST_GUILESS_MAIN(PortHotplugTest)
#include "port_hotplug_test.moc"
