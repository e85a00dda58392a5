// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer engine on its own against emulated equipment on real
// pseudo-terminals: several engines at once, each on its own port, and what a
// send or receive reports when the line fails.

#include "app/send_line.h"
#include "app/transfer_engine.h"
#include "link/port_table.h"
#include "link/serial_port.h"
#include "profile/tprofile.h"
#include "sim/equipment_emulator.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Writes down what an engine reports.
struct RecordingSink : TransferSink {
    QStringList log;
    int lastDone = 0;
    int lastTotal = 0;
    QList<bool> probes;

    void EngineLog(const QString& line) override { log << line; }
    void EngineProgress(int done, int total) override
    {
        lastDone = done;
        lastTotal = total;
    }
    void EngineProbed(bool found) override { probes << found; }
};

// Emulated meters mapped as COM names (the whole table).
struct Meters {
    std::vector<std::unique_ptr<EquipmentEmulator>> units;

    EquipmentEmulator& Add(const EmulatorOptions& options = {})
    {
        units.push_back(std::make_unique<EquipmentEmulator>(options));
        QString error;
        if (!units.back()->Start(&error))
            qFatal("emulator: %s", qPrintable(error));
        return *units.back();
    }
    // names[i] is the COM name of units[i].
    void Map(const QStringList& names)
    {
        QStringList entries;
        for (int i = 0; i < names.size(); ++i)
            entries << names[i] + QLatin1Char('=') + units[size_t(i)]->DevicePath();
        Map(entries.join(QLatin1Char(',')), true);
    }
    static void Map(const QString& spec, bool)
    {
        QString error;
        const std::optional<PortTable> table = PortTable::Parse(spec, &error);
        if (!table)
            qFatal("port table: %s", qPrintable(error));
        PortTable::SetCurrent(*table);
    }
};

// A profile that differs from the defaults, as its .pro lines.
FileLines profileLines(std::uint16_t minDetLev, const QByteArray& message1)
{
    FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    profile.SetMinDetLev(minDetLev);
    profile.SetMessageText(1, message1);
    profile.WriteToList(lines, QStringLiteral("batch.pro"));
    return lines;
}

FileLines dataLines(const FileLines& lines)
{
    FileLines data;
    for (const QByteArray& line : lines)
        if (line.startsWith("send "))
            data << line;
    return data;
}

// The memory the lines leave in a memory image, up to (not including) the
// data line stopAt (1-based; 0: all of them).
QByteArray imageOf(const FileLines& lines, QByteArray memory, int stopAt = 0)
{
    int data = 0;
    for (const QByteArray& line : lines) {
        const SendLine parsed = ClassifySendLine(line);
        if (parsed.kind != SendLine::Kind::Command)
            continue;
        if (++data == stopAt)
            break;
        EquipmentEmulator::ApplyWriteCommand(parsed.command, &memory);
    }
    return memory;
}

// The 1-based position in lines of the n-th data line.
int lineOfDataLine(const FileLines& lines, int n)
{
    int data = 0;
    for (int k = 0; k < lines.size(); ++k)
        if (ClassifySendLine(lines[k]).kind == SendLine::Kind::Command && ++data == n)
            return k + 1;
    return -1;
}

} // namespace

class TransferEngineTest : public QObject {
    Q_OBJECT

private slots:
    void init() { PortTable::SetCurrent(PortTable::Empty()); }

    // The scan hands over the engine of the first port holding a known model;
    // a port with other equipment is left alone.
    void scanFindsTheFirstKnownModel()
    {
        Meters meters;
        EmulatorOptions other;
        other.modelName = "QUARTEL-9";
        meters.Add(other);
        EmulatorOptions plus;
        plus.versionText = "3.40";
        meters.Add(plus);
        meters.Add();
        meters.Map({ QStringLiteral("COM2"), QStringLiteral("COM4"), QStringLiteral("COM7") });

        RecordingSink sink;
        std::unique_ptr<TransferEngine> engine = TransferEngine::Scan(sink, "*58203", PortSlots);

        QVERIFY(engine);
        QCOMPARE(engine->PortName(), QStringLiteral("COM4"));
        QCOMPARE(engine->PortIndex(), 3);
        QVERIFY(!engine->Port().IsOpen());
        QCOMPARE(engine->Identity().modelName, QStringLiteral("KESTRALIN+"));
        QCOMPARE(engine->Identity().versionText, QStringLiteral("3.40"));
        QCOMPARE(sink.log, QStringList({ QStringLiteral("COM1 not available"), QStringLiteral("COM2 -> not used"),
                                         QStringLiteral("COM3 not available"),
                                         QStringLiteral("COM4 -> KESTRALIN+ ver3.40") }));
        QCOMPARE(sink.probes, QList<bool>({ false, true }));
        // The meter behind COM7 never heard a word.
        QVERIFY(meters.units[2]->Commands().isEmpty());
        QCOMPARE(meters.units[1]->Commands().last(), QByteArray("*58203"));
    }

    // One engine a port, each on its own thread: every meter gets the whole
    // profile; the one that refuses its tenth write reports that line and
    // keeps what it had, up to that write.
    void enginesOnSeveralPortsSendAtOnce()
    {
        constexpr int Count = 4;
        constexpr int Refusing = 2;
        Meters meters;
        QStringList names;
        for (int i = 0; i < Count; ++i) {
            EmulatorOptions options;
            if (i == Refusing)
                options.faults.nakAtWrite = 10;
            meters.Add(options);
            names << QStringLiteral("COM%1").arg(i + 1);
        }
        meters.Map(names);
        const QByteArray before = meters.units[0]->Memory();
        const FileLines lines = profileLines(91, "BATCH 12");

        std::vector<RecordingSink> sinks(Count);
        std::vector<TransferResult> results(Count);
        std::vector<std::thread> threads;
        for (int i = 0; i < Count; ++i) {
            threads.emplace_back([&, i] {
                TransferEngine engine(sinks[size_t(i)], i);
                engine.SetAccessCode("*58203");
                results[size_t(i)] = engine.Send(lines, QStringLiteral("batch.pro"));
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        const int dataCount = int(dataLines(lines).size());
        for (int i = 0; i < Count; ++i) {
            const TransferResult& result = results[size_t(i)];
            const RecordingSink& sink = sinks[size_t(i)];
            QCOMPARE(result.total, int(lines.size()));
            if (i == Refusing) {
                QCOMPARE(int(result.status), int(TransferResult::Status::Failed));
                QCOMPARE(result.failedAt, lineOfDataLine(lines, 10));
                QCOMPARE(result.sentCommands, 10);
                QCOMPARE(sink.log.last(), QStringLiteral("error at: ") + QString::fromLatin1(lines[result.failedAt - 1]));
                QCOMPARE(sink.lastDone, result.failedAt);
                QCOMPARE(meters.units[size_t(i)]->Memory(), imageOf(lines, before, 10));
                QVERIFY(!meters.units[size_t(i)]->Commands().contains("*RST"));
            } else {
                QVERIFY2(result.ok(), qPrintable(sink.log.join(QLatin1Char('\n'))));
                QCOMPARE(result.sentCommands, dataCount);
                QCOMPARE(sink.log.mid(sink.log.size() - 2),
                         QStringList({ QStringLiteral("batch.pro sent to remote equipment"),
                                       QStringLiteral("processed %1 data lines of %2").arg(dataCount).arg(lines.size()) }));
                QCOMPARE(sink.lastDone, int(lines.size()));
                QCOMPARE(meters.units[size_t(i)]->Memory(), imageOf(lines, before));
                QCOMPARE(meters.units[size_t(i)]->Commands().last(), QByteArray("*RST"));
            }
            QCOMPARE(meters.units[size_t(i)]->Commands().first(), QByteArray("*58203"));
        }
    }

    // What a receive reads is what a send wrote, field for field.
    void receiveReadsBackWhatWasSent()
    {
        Meters meters;
        meters.Add();
        meters.Map({ QStringLiteral("COM5") });
        const FileLines lines = profileLines(64, "ROOF 3");
        RecordingSink sink;
        TransferEngine engine(sink, 4);
        QVERIFY(engine.Send(lines, QStringLiteral("roof.pro")).ok());

        FileLines readLines;
        TProfile read(&readLines);
        read.SetDefaults();
        const TransferResult result = engine.Receive(read);

        QVERIFY(result.ok());
        QCOMPARE(result.total, TransferEngine::ReceiveReadCount());
        QCOMPARE(sink.lastDone, result.total);
        QCOMPARE(sink.log.last(), QStringLiteral("received data from remote equipment"));
        QVERIFY(!engine.Port().IsOpen());
        read.WriteToList(readLines, QStringLiteral("roof.pro"));
        QCOMPARE(dataLines(readLines), dataLines(lines));
    }

    // A line that breaks says where and why; the reason joins the log only
    // when it is more than the protocol's own answer (a time-out).
    void failuresSayWhereAndWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("receive");
        QTest::addColumn<int>("failedAt");
        QTest::addColumn<bool>("logged");

        // Send: the access code is command 1, so silence after 4 commands
        // fails the fourth data line.
        QTest::newRow("send, equipment falls silent") << QStringLiteral("silent") << false << 4 << false;
        QTest::newRow("send, cable pulled") << QStringLiteral("pulled") << false << 1 << true;
        QTest::newRow("send, device missing") << QStringLiteral("missing") << false << 1 << true;
        // Receive: the access code, then the configuration read and two point reads.
        QTest::newRow("receive, equipment falls silent") << QStringLiteral("silent") << true << 4 << false;
        QTest::newRow("receive, cable pulled") << QStringLiteral("pulled") << true << 1 << true;
    }

    void failuresSayWhereAndWhy()
    {
        QFETCH(QString, fault);
        QFETCH(bool, receive);
        QFETCH(int, failedAt);
        QFETCH(bool, logged);

        Meters meters;
        EquipmentEmulator& meter = meters.Add();
        if (fault == QLatin1String("missing"))
            Meters::Map(QStringLiteral("COM2=/nonexistent/ttyKESTRALIN"), true);
        else
            meters.Map({ QStringLiteral("COM2") });
        if (fault == QLatin1String("silent")) {
            EmulatorFaults faults;
            faults.silentAfter = 4;
            meter.SetFaults(faults);
        }
        if (fault == QLatin1String("pulled"))
            meter.ClosePeer();

        RecordingSink sink;
        TransferEngine engine(sink, 1);
        const FileLines lines = profileLines(50, "SITE");
        TransferResult result;
        if (receive) {
            FileLines readLines;
            TProfile read(&readLines);
            read.SetDefaults();
            result = engine.Receive(read);
        } else {
            result = engine.Send(lines, QStringLiteral("site.pro"));
            QCOMPARE(result.sentCommands, failedAt);
            failedAt = lineOfDataLine(lines, failedAt);
        }

        QCOMPARE(int(result.status), int(TransferResult::Status::Failed));
        QCOMPARE(result.failedAt, failedAt);
        QVERIFY2(result.reason.startsWith(QLatin1String("COM2")), qPrintable(result.reason));
        QCOMPARE(sink.log.contains(result.reason), logged);
        QVERIFY(!engine.Port().IsOpen());
    }

    // The monitor's exchanges on an engine's port.
    void monitorExchanges()
    {
        Meters meters;
        EmulatorOptions options;
        options.registerValue = 0x1A2B;
        EquipmentEmulator& meter = meters.Add(options);
        meters.Map({ QStringLiteral("COM1") });
        RecordingSink sink;
        TransferEngine engine(sink, 0);
        QVERIFY(engine.Open());

        std::uint16_t value = 0;
        QVERIFY(engine.QueryRegister(value));
        QCOMPARE(value, std::uint16_t(0x1A2B));
        QVERIFY(engine.QueryStatus());
        QVERIFY(engine.PressKey("*KF1"));
        QCOMPARE(meter.Commands(), QList<QByteArray>({ "*?REG00", "*?STT", "*KF1" }));

        EmulatorFaults faults;
        faults.silentAfter = 0;
        meter.SetFaults(faults);
        QVERIFY(!engine.QueryStatus());
        QVERIFY(!engine.PressKey("*KF0"));
        QVERIFY(sink.log.isEmpty()); // silence is the protocol's own answer
    }
};

QTEST_APPLESS_MAIN(TransferEngineTest)
#include "transfer_engine_test.moc"
