// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/monitor_exchanger.h"
#include "monitor/monitor_session.h"

#include "link/port_table.h"
#include "link/scripted_serial_device.h"
#include "link/serial_port.h"
#include "sim/emulated_line.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr int Com3 = 2;
constexpr int ExchangeWaitMs = 15000; // generous: a silent exchange alone takes seconds

int CountOf(const QList<QByteArray>& commands, const char* command)
{
    return int(commands.count(QByteArray(command)));
}

} // namespace

// The monitor session against the emulated equipment on a pseudo-terminal,
// mapped as COM3.
class MonitorSessionTest : public QObject {
    Q_OBJECT

private:
    // Starts the emulator, maps it as COM3 and opens a port on it.
    bool Connect(const EmulatorOptions& options = {})
    {
        m_line = std::make_unique<EmulatedLine>(options, Com3);
        return m_line->Ready();
    }

    // StartMonitor and wait for the register reply.
    bool Start(MonitorSession& session)
    {
        QSignalSpy registered(&session, &MonitorSession::RegisterQueried);
        session.SetPort(&m_line->port);
        session.StartMonitor(nullptr);
        return registered.wait(ExchangeWaitMs);
    }

    // One polling step, started by hand rather than by the one-second timer.
    bool Step(MonitorSession& session)
    {
        QSignalSpy finished(&session, &MonitorSession::StepFinished);
        if (!session.Timer1Timer())
            return false;
        return finished.wait(ExchangeWaitMs);
    }

    std::unique_ptr<EmulatedLine> m_line;

private slots:
    void cleanup()
    {
        m_line.reset();
        PortTable::SetCurrent(*PortTable::Parse(QString(), nullptr));
    }

    void registerValueOfReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("value");
        QTest::newRow("digits 0 0 F F") << QByteArray("*RG00FF") << 0x00FF;
        QTest::newRow("blank before the digits") << QByteArray("*R 00FF") << 0x00FF;
        QTest::newRow("lower case") << QByteArray("*RGabcd") << 0xABCD;
        QTest::newRow("only four characters read") << QByteArray("*RG123456") << 0x1234;
        QTest::newRow("ends at a non-digit") << QByteArray("*RG1Z34") << 0x1;
        QTest::newRow("no digit") << QByteArray("*RGZZZZ") << 0;
        QTest::newRow("shorter than four characters") << QByteArray("*R") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void registerValueOfReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, value);
        QCOMPARE(int(MonitorExchanger::RegisterValueOf(reply)), value);
    }

    void registerQueryAtStart_data()
    {
        QTest::addColumn<int>("registerValue");
        QTest::newRow("00FF") << 0x00FF;
        QTest::newRow("FFFF") << 0xFFFF;
        QTest::newRow("0000") << 0x0000;
    }

    void registerQueryAtStart()
    {
        QFETCH(int, registerValue);
        EmulatorOptions options;
        options.registerValue = std::uint16_t(registerValue);
        QVERIFY(Connect(options));
        MonitorSession session;
        QVERIFY(!session.Timer1().isActive());
        QCOMPARE(session.Timer1().interval(), 1000);

        QVERIFY(Start(session));
        QVERIFY(session.RegisterRead());
        QCOMPARE(int(session.RegisterValue()), registerValue);
        QVERIFY(session.Timer1().isActive());
        QCOMPARE(m_line->emulator.Commands(), QList<QByteArray>{"*?REG00"});
    }

    void firstTickWithAnsweringEquipment()
    {
        QVERIFY(Connect());
        MonitorSession session;
        QCOMPARE(session.FreqText(1), QStringLiteral("650.00MHz"));
        QCOMPARE(session.FreqText(2), QStringLiteral("650.00MHz"));
        QVERIFY(Start(session));

        QSignalSpy changed(&session, &MonitorSession::FreqTextChanged);
        QVERIFY(Step(session));
        QCOMPARE(session.FreqText(1), QStringLiteral("???"));
        QCOMPARE(session.FreqText(2), QStringLiteral("---"));
        // Only the two frequency boxes of channels 1 and 2 change.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(changed.at(1).at(0).toInt(), 2);
        QCOMPARE(m_line->emulator.Commands(),
                 (QList<QByteArray>{"*?REG00", "*?STT", "*?STT"}));
        QCOMPARE(session.StepsDone(), 1);
    }

    void cablePulledAfterOpening()
    {
        QVERIFY(Connect());
        MonitorSession session;
        QVERIFY(Start(session));
        QVERIFY(Step(session));
        QCOMPARE(session.FreqText(1), QStringLiteral("???"));
        QCOMPARE(session.FreqText(2), QStringLiteral("---"));

        m_line->emulator.ClosePeer();
        QSignalSpy changed(&session, &MonitorSession::FreqTextChanged);
        QVERIFY(Step(session));
        QCOMPARE(session.FreqText(2), QStringLiteral("???"));
        QCOMPARE(session.FreqText(1), QStringLiteral("???"));
        // Freq1 is left alone without an answer: only Freq2 was set.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 2);
    }

    void portThatDidNotOpen()
    {
        // COM5 is not in the table: the monitor still runs, every exchange fails.
        auto table = PortTable::Parse(QString(), nullptr);
        QVERIFY(table);
        PortTable::SetCurrent(*table);
        SerialPort port;
        port.SelectPort(4);
        QVERIFY(!port.OpenPort());
        port.ConfigurePort();

        MonitorSession session;
        QSignalSpy registered(&session, &MonitorSession::RegisterQueried);
        session.SetPort(&port);
        session.StartMonitor(nullptr);
        QVERIFY(registered.wait(ExchangeWaitMs));
        QCOMPARE(registered.at(0).at(0).toBool(), false);
        QVERIFY(!session.RegisterRead());
        QVERIFY(Step(session));
        QCOMPARE(session.FreqText(1), QStringLiteral("650.00MHz"));
        QCOMPARE(session.FreqText(2), QStringLiteral("???"));
    }

    void remoteKeys_data()
    {
        QTest::addColumn<RemoteKey>("key");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("Detect") << RemoteKey::Detect << QByteArray("*KF0");
        QTest::newRow("Ident") << RemoteKey::Ident << QByteArray("*KF1");
        QTest::newRow("Adjust") << RemoteKey::Adjust << QByteArray("*KF2");
    }

    void remoteKeys()
    {
        QFETCH(RemoteKey, key);
        QFETCH(QByteArray, command);
        QVERIFY(Connect());
        MonitorSession session;
        QVERIFY(!session.SendKey(key)); // not running yet
        QVERIFY(Start(session));

        QSignalSpy finished(&session, &MonitorSession::KeyFinished);
        QVERIFY(session.SendKey(key));
        QVERIFY(finished.wait(ExchangeWaitMs));
        QCOMPARE(finished.at(0).at(0).value<RemoteKey>(), key);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QCOMPARE(m_line->emulator.Commands(), (QList<QByteArray>{"*?REG00", command}));
    }

    void slowEquipmentDoesNotNest()
    {
        EmulatorOptions options;
        options.faults.replyDelayMs = 250;
        QVERIFY(Connect(options));
        MonitorSession session;
        QVERIFY(Start(session));

        QSignalSpy finished(&session, &MonitorSession::StepFinished);
        QSignalSpy keys(&session, &MonitorSession::KeyFinished);
        QVERIFY(session.Timer1Timer());
        QVERIFY(session.Busy());
        // Keys pressed while the step waits wait for it, in order, up to the
        // limit; ticks that come meanwhile are skipped, and the session keeps
        // handling events.
        for (RemoteKey key : {RemoteKey::Detect, RemoteKey::Ident, RemoteKey::Adjust, RemoteKey::Detect})
            QVERIFY(session.SendKey(key));
        QVERIFY(!session.SendKey(RemoteKey::Ident)); // one too many: refused, not lost silently
        QCOMPARE(session.QueuedKeys(), MonitorSession::KeyQueueLimit);
        int skipped = 0;
        while (finished.isEmpty()) {
            if (!session.Timer1Timer())
                ++skipped;
            QTest::qWait(20);
            QVERIFY(skipped < 2000);
        }
        QVERIFY(skipped > 0);
        QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 4, 4 * ExchangeWaitMs);
        QVERIFY(!session.Busy());
        QCOMPARE(m_line->emulator.Commands(),
                 (QList<QByteArray>{"*?REG00", "*?STT", "*?STT", "*KF0", "*KF1", "*KF2", "*KF0"}));
        QCOMPARE(session.StepsDone(), 1);

        // Once the step is over the next one starts as usual.
        QVERIFY(Step(session));
        QCOMPARE(CountOf(m_line->emulator.Commands(), "*?STT"), 4);
    }

    void errorRaisedByTheLinkEndsPolling()
    {
        auto table = PortTable::Parse(QStringLiteral("COM3=/dev/null"), nullptr);
        QVERIFY(table);
        PortTable::SetCurrent(*table);
        SerialPort port(std::make_unique<ScriptedSerialDevice>(QList<int>{}, ScriptedSerialDevice::ReadThrows));
        port.SelectPort(Com3);
        QVERIFY(port.OpenPort());

        MonitorSession session;
        QSignalSpy faults(&session, &MonitorSession::FaultRaised);
        session.SetPort(&port);
        session.StartMonitor(nullptr);
        QVERIFY(faults.wait(ExchangeWaitMs));
        QCOMPARE(faults.at(0).at(0).toString(), QStringLiteral("driver failure"));
        QVERIFY(session.Faulted());
        QVERIFY(!session.Timer1().isActive());
        QVERIFY(!session.Timer1Timer());
        QVERIFY(!session.SendKey(RemoteKey::Detect));
        session.Stop();
        port.ClosePort();
    }

    void stopSkipsRestOfStep()
    {
        EmulatorOptions options;
        options.faults.replyDelayMs = 300;
        QVERIFY(Connect(options));
        MonitorSession session;
        QVERIFY(Start(session));
        QVERIFY(session.Timer1Timer());
        QVERIFY(m_line->emulator.WaitForCommands(2, ExchangeWaitMs));

        session.Stop();
        QVERIFY(!session.Running());
        QVERIFY(!session.Busy());
        QVERIFY(!session.Timer1().isActive());
        // The worker has let go of the port: the second query never went out.
        QCOMPARE(CountOf(m_line->emulator.Commands(), "*?STT"), 1);
        QVERIFY(!session.Timer1Timer());
        QVERIFY(!session.SendKey(RemoteKey::Adjust));
        session.Stop(); // twice is harmless
    }

    void stoppedRunLeavesNothingBehind()
    {
        // A second run on the same session starts clean: results of the first
        // run that were still queued do not reach it.
        QVERIFY(Connect());
        MonitorSession session;
        QVERIFY(Start(session));
        QVERIFY(session.Timer1Timer());
        session.Stop();
        QSignalSpy finished(&session, &MonitorSession::StepFinished);
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);

        QVERIFY(Start(session));
        QVERIFY(Step(session));
        QCOMPARE(session.FreqText(2), QStringLiteral("---"));
    }
};

QTEST_GUILESS_MAIN(MonitorSessionTest)
#include "monitor_session_test.moc"
