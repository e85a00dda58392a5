// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor_launcher.h"
#include "monitor/monitor_session.h"

#include "app/frontend.h"
#include "app/workbench.h"
#include "link/port_table.h"
#include "link/scripted_port_devices.h"
#include "link/serial_port.h"
#include "sim/equipment_emulator.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

constexpr int ExchangeWaitMs = 15000;

// What the launcher asks of the main window, written down.
class Recorder : public FrontEnd {
public:
    struct Message { QString text, caption; MessageIcon icon; };

    void AppendLog(const QString&) override {}
    void SetStatusPanel(StatusPanel, const QString&) override {}
    void SetCommandEnabled(Command command, bool enabled) override
    {
        if (command == Command::ToolsMonitor)
            monitorEnabled << enabled;
    }
    void SetDetectImage(DetectImage) override {}
    void Beep() override { ++beeps; }
    MessageReply ShowMessage(const QString& text, const QString& caption, MessageButtons,
                             MessageIcon icon) override
    {
        messages << Message{text, caption, icon};
        return MessageReply::Ok;
    }
    QString AskOpenFileName(const QString&, const QString&) override { return {}; }
    QString AskSaveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    void ProcessMessages() override {}

    QList<bool> monitorEnabled;
    int beeps = 0;
    QList<Message> messages;
};

void UsePorts(const QString& spec)
{
    auto table = PortTable::Parse(spec, nullptr);
    Q_ASSERT(table);
    PortTable::SetCurrent(*table);
}

} // namespace

class MonitorLauncherTest : public QObject {
    Q_OBJECT

private:
    // Workbench log entries from the first start line of the monitor on.
    static QStringList MonitorLog(const Workbench& wb)
    {
        const QStringList& log = wb.LogEntries();
        for (int i = 0; i < log.size(); ++i)
            if (log[i].startsWith(QLatin1String(MonitorLauncher::StartedLine)))
                return log.mid(i);
        return {};
    }

    bool StartEmulator()
    {
        m_emulator = std::make_unique<EquipmentEmulator>();
        QString error;
        if (!m_emulator->Start(&error))
            return false;
        UsePorts(QStringLiteral("COM3=") + m_emulator->DevicePath());
        return true;
    }

    // What the command-line tool and the dialog do with the port, cut to one step.
    static bool RunOneStep(SerialPort& port, TProfile& profile, bool* portWasOpen = nullptr)
    {
        if (portWasOpen)
            *portWasOpen = port.IsOpen();
        MonitorSession session;
        QSignalSpy registered(&session, &MonitorSession::RegisterQueried);
        session.SetPort(&port);
        session.StartMonitor(&profile);
        if (!registered.wait(ExchangeWaitMs))
            return false;
        QSignalSpy finished(&session, &MonitorSession::StepFinished);
        session.Timer1Timer();
        const bool stepped = finished.wait(ExchangeWaitMs);
        session.Stop();
        return stepped && session.FreqText(2) == QLatin1String("---");
    }

    std::unique_ptr<EquipmentEmulator> m_emulator;

private slots:
    void cleanup()
    {
        m_emulator.reset();
        UsePorts(QString());
    }

    void noEquipmentFound()
    {
        UsePorts(QString()); // no ports at all: the scan ends at once
        Recorder ui;
        Workbench wb(ui);
        bool shown = false;
        MonitorLauncher launcher(wb, [&](SerialPort&, TProfile&) { shown = true; return true; });
        QVERIFY(!launcher.ToolsMonitorExecute());

        QVERIFY(!shown);
        QCOMPARE(ui.beeps, 1);
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.monitorEnabled, (QList<bool>{false, true}));
        QVERIFY(wb.CommandEnabled(Command::ToolsMonitor));
        QVERIFY(wb.Port() == nullptr || !wb.Port()->IsOpen());

        // Start line, the detection's own lines, the error line, the exit line.
        const QStringList log = MonitorLog(wb);
        QVERIFY2(log.size() >= 4, qPrintable(log.join(QLatin1Char('|'))));
        QVERIFY(log.first().startsWith(QLatin1String("Tools: remote control monitor started at ")));
        QCOMPARE(log.at(1), QStringLiteral("Detecting equipment and COM port"));
        for (int i = 2; i < log.size() - 2; ++i)
            QVERIFY2(log.at(i).endsWith(QLatin1String(" not available")), qPrintable(log.at(i)));
        QCOMPARE(log.at(log.size() - 2), QStringLiteral("ERROR: unable to send data. Check connection"));
        QVERIFY(log.last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
        QVERIFY(log.first().size() > int(qstrlen(MonitorLauncher::StartedLine)));
    }

    void runsOnDetectedPortAndClosesIt()
    {
        QVERIFY(StartEmulator());
        Recorder ui;
        Workbench wb(ui);
        bool portWasOpen = false;
        QString portName;
        MonitorLauncher launcher(wb, [&](SerialPort& port, TProfile& profile) {
            portName = port.PortName();
            return RunOneStep(port, profile, &portWasOpen);
        });
        QVERIFY(launcher.ToolsMonitorExecute());

        QVERIFY(portWasOpen);
        QCOMPARE(portName, QStringLiteral("COM3"));
        QVERIFY(wb.Detected());
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.beeps, 0);
        QCOMPARE(ui.monitorEnabled, (QList<bool>{false, true}));
        // After the monitor no port is held, and the device is free again.
        QVERIFY(wb.Port() == nullptr);
        SerialPort again;
        again.SelectPort(2);
        QVERIFY(again.OpenPort());
        again.ClosePort();

        const QStringList log = MonitorLog(wb);
        QVERIFY(log.first().startsWith(QLatin1String("Tools: remote control monitor started at ")));
        QVERIFY(log.contains(QStringLiteral("Detecting equipment and COM port")));
        QVERIFY(!log.contains(QStringLiteral("ERROR: unable to send data. Check connection")));
        QVERIFY(log.last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
        QVERIFY(m_emulator->Commands().contains("*?STT"));
    }

    void detectsOnlyWhileNothingWasFound()
    {
        QVERIFY(StartEmulator());
        Recorder ui;
        Workbench wb(ui);
        wb.Detect();
        QVERIFY(wb.Detected());
        const int before = wb.LogEntries().size();

        MonitorLauncher launcher(wb, [](SerialPort& port, TProfile& profile) {
            return RunOneStep(port, profile);
        });
        QVERIFY(launcher.ToolsMonitorExecute());
        const QStringList lines = wb.LogEntries().mid(before);
        QCOMPARE(lines.size(), 2); // start and exit only
        QVERIFY(lines.first().startsWith(QLatin1String(MonitorLauncher::StartedLine)));
        QVERIFY(lines.last().startsWith(QLatin1String(MonitorLauncher::ExitLine)));
    }

    // The detected meter was pulled and another plugged in: the monitor
    // detects again and runs on the one that is there.
    void detectsAgainWhenTheMeterWasPulled()
    {
        QVERIFY(StartEmulator());
        auto devices = std::make_shared<ScriptedPortDevices>();
        devices->Plug(m_emulator->DevicePath());
        FollowScriptedDevices(devices);
        Recorder ui;
        Workbench wb(ui);
        wb.Detect();
        QVERIFY(wb.Detected());

        EquipmentEmulator second;
        QString error;
        QVERIFY2(second.Start(&error), qPrintable(error));
        devices->Pull(m_emulator->DevicePath());
        devices->Plug(second.DevicePath());
        const int before = wb.LogEntries().size();
        MonitorLauncher launcher(wb, [](SerialPort& port, TProfile& profile) { return RunOneStep(port, profile); });
        QVERIFY(launcher.ToolsMonitorExecute());

        const QStringList lines = wb.LogEntries().mid(before);
        QVERIFY(lines.contains(QStringLiteral("COM1: the equipment is no longer detected, its device has gone: %1")
                                   .arg(m_emulator->DevicePath())));
        QVERIFY(lines.contains(QStringLiteral("Detecting equipment and COM port")));
        QVERIFY(second.Commands().contains("*?STT"));
        QVERIFY(!m_emulator->Commands().contains("*?STT"));
    }

    void detectionOfTheFrontEnd_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("scan done, go on") << true;
        QTest::newRow("window closing meanwhile") << false;
    }

    void detectionOfTheFrontEnd()
    {
        // The main window runs the scan on its own thread and may be closing
        // when it ends.
        QFETCH(bool, goOn);
        QVERIFY(StartEmulator());
        Recorder ui;
        Workbench wb(ui);
        int scans = 0;
        bool shown = false;
        MonitorLauncher launcher(
            wb,
            [&](SerialPort& port, TProfile& profile) { shown = true; return RunOneStep(port, profile); },
            [&] { ++scans; wb.Detect(); return goOn; });
        QCOMPARE(launcher.ToolsMonitorExecute(), goOn);
        QCOMPARE(scans, 1);
        QCOMPARE(shown, goOn);
        QCOMPARE(ui.beeps, 0);
        // Without the monitor, the scan's port object stays, closed, as after Detect.
        QVERIFY(wb.Port() == nullptr || !wb.Port()->IsOpen());
        const QStringList log = MonitorLog(wb);
        QVERIFY(!log.contains(QLatin1String(MonitorLauncher::NotFoundLine)));
        QVERIFY(log.last().startsWith(QLatin1String(MonitorLauncher::ExitLine)));
    }

    void failureIsReported_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("monitor reports a failure") << false;
        QTest::newRow("monitor raises an error") << true;
    }

    void failureIsReported()
    {
        QFETCH(bool, throws);
        QVERIFY(StartEmulator());
        Recorder ui;
        Workbench wb(ui);
        MonitorLauncher launcher(wb, [&](SerialPort&, TProfile&) -> bool {
            if (throws)
                throw std::runtime_error("dialog could not be created");
            return false;
        });
        QVERIFY(!launcher.ToolsMonitorExecute());

        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.at(0).text, QStringLiteral("Unable to control equipment"));
        QCOMPARE(ui.messages.at(0).caption, QStringLiteral("Kestralin error"));
        QVERIFY(ui.messages.at(0).icon == MessageIcon::Stop);
        // The port is closed and freed all the same, and the command comes back.
        QVERIFY(wb.Port() == nullptr);
        QCOMPARE(ui.monitorEnabled.last(), true);
        QVERIFY(MonitorLog(wb).last().startsWith(QLatin1String(MonitorLauncher::ExitLine)));
    }
};

QTEST_GUILESS_MAIN(MonitorLauncherTest)
#include "monitor_launcher_test.moc"
