// SPDX-License-Identifier: GPL-3.0-or-later
// Replies that a broken or hostile line bends, against the three workflows
// that read the equipment's memory: Receive, the backup before a Send and
// the verify after it. The emulated meter on a real pseudo-terminal bends
// its answers to memory reads (EmulatorFaults::replyFault); every bent reply
// must be a failed read with its reason, never data: no profile, no backup
// with wrong bytes, nothing written after a failed backup, a verify that
// cannot read back is unverified, never "different".

#include "app/transfer_engine.h"
#include "link/port_table.h"
#include "link/serial_port.h"
#include "profile/hex.h"
#include "profile/tprofile.h"
#include "sim/equipment_emulator.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct RecordingSink : TransferSink {
    QStringList log;
    void EngineLog(const QString& line) override { log << line; }
};

enum class Workflow { Receive, Backup, Verify };

// One emulated meter as COM1.
struct Meter {
    EquipmentEmulator emulator;

    explicit Meter(const EmulatorOptions& options)
        : emulator(options)
    {
        QString error;
        if (!emulator.Start(&error))
            qFatal("emulator: %s", qPrintable(error));
        const std::optional<PortTable> table =
            PortTable::Parse(QStringLiteral("COM1=") + emulator.DevicePath(), &error);
        if (!table)
            qFatal("port table: %s", qPrintable(error));
        PortTable::SetCurrent(*table);
    }
    int Writes() const
    {
        int writes = 0;
        for (const QByteArray& command : emulator.Commands())
            writes += command.startsWith("*E2P") ? 1 : 0;
        return writes;
    }
};

// The .pro lines of a profile that differs from what the meter holds, so a
// Send writes every record.
FileLines SentLines()
{
    FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    profile.SetMinDetLev(77);
    profile.SetMessageText(1, "HOSTILE");
    profile.WriteToList(lines, QStringLiteral("sent.pro"));
    return lines;
}

// The records of a profile as .pro data lines, for comparing whole profiles.
FileLines RecordLines(TProfile& profile)
{
    FileLines lines;
    profile.WriteToList(lines, QStringLiteral("compare.pro"));
    FileLines data;
    for (const QByteArray& line : lines) {
        if (line.startsWith("send"))
            data << line;
    }
    return data;
}

TProfile ReceivedFrom(const EmulatorOptions& options, TransferResult* result, RecordingSink* sink)
{
    Meter meter(options);
    TProfile profile(nullptr);
    profile.SetDefaults();
    TransferEngine engine(*sink, 0);
    *result = engine.Receive(profile);
    return profile;
}

} // namespace

class HostileRepliesTest : public QObject {
    Q_OBJECT

    FileLines m_memoryRecords; // what a meter that behaves gives

private slots:
    void initTestCase()
    {
        RecordingSink sink;
        TransferResult result;
        TProfile read = ReceivedFrom({}, &result, &sink);
        QVERIFY2(result.ok(), qPrintable(sink.log.join(QLatin1Char('\n'))));
        m_memoryRecords = RecordLines(read);
        QCOMPARE(m_memoryRecords.size(), 69);
    }

    void bentRepliesFailTheRead_data()
    {
        QTest::addColumn<int>("workflow");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("at");      // first memory read bent (0: every one)
        QTest::addColumn<int>("reads");   // reads bent from there (0: all)
        QTest::addColumn<int>("xonFloodAfter");
        QTest::addColumn<QString>("reason"); // empty: read right all the same

        struct Row {
            const char* name;
            ReplyFault fault;
            int at;
            int reads;
            int flood;
            const char* reason;
        };
        const Row rows[] = {
            {"ACK then no reply line, from read 5 on", ReplyFault::NoReply, 5, 0, -1, "no reply"},
            {"ACK to every read, never a reply", ReplyFault::NoReply, 0, 0, -1, "no reply"},
            {"a flood of XON after the access code", ReplyFault::None, 0, 0, 1, "other bytes without the awaited one"},
            {"every reply late, idle XONs meanwhile", ReplyFault::LateWithXons, 0, 0, -1, "no reply within 105 ms of the ACK"},
            {"an XON inside every reply", ReplyFault::XonInside, 0, 0, -1, "the handshake byte XON came inside the reply"},
            {"a space inside every reply", ReplyFault::SpaceInside, 0, 0, -1, "is \" \", not a hexadecimal digit"},
            {"ZZ in the hex", ReplyFault::BadHex, 0, 0, -1, "is \"Z\", not a hexadecimal digit"},
            {"a digit short", ReplyFault::DigitShort, 0, 0, -1, "hexadecimal digits, 44 were asked for"},
            {"a digit long", ReplyFault::DigitLong, 0, 0, -1, "the reply had 45 hexadecimal digits, 44 were asked for"},
            {"lower-case hex", ReplyFault::LowerCase, 0, 0, -1, "hexadecimal digits come in upper case"},
            {"a NUL inside", ReplyFault::Nul, 0, 0, -1, "the reply holds the byte 0x00 at character"},
            {"a second line", ReplyFault::SecondLine, 0, 0, -1, "a second line followed the reply"},
            {"the reply before the ACK", ReplyFault::BeforeAck, 0, 0, -1, "characters of text came before the ACK"},
            // Handshake bytes around a reply are handshake: the reply is right.
            {"two XONs before every reply", ReplyFault::XonsBefore, 0, 0, -1, ""},
            // One bad answer is tried once more, and the second one is right.
            {"one reply a digit short", ReplyFault::DigitShort, 5, 1, -1, ""},
            {"one reply missing", ReplyFault::NoReply, 5, 1, -1, ""},
            {"one reply late", ReplyFault::LateWithXons, 5, 1, -1, ""},
        };
        const std::pair<Workflow, const char*> workflows[] = {
            {Workflow::Receive, "receive"}, {Workflow::Backup, "backup"}, {Workflow::Verify, "verify"}};
        for (const auto& [workflow, workflowName] : workflows) {
            for (const Row& row : rows) {
                QTest::addRow("%s: %s", workflowName, row.name)
                    << int(workflow) << int(row.fault) << row.at << row.reads << row.flood << QString::fromUtf8(row.reason);
            }
        }
    }

    void bentRepliesFailTheRead()
    {
        QFETCH(int, workflow);
        QFETCH(int, fault);
        QFETCH(int, at);
        QFETCH(int, reads);
        QFETCH(int, xonFloodAfter);
        QFETCH(QString, reason);
        const bool readsRight = reason.isEmpty();

        EmulatorOptions options;
        options.faults.replyFault = ReplyFault(fault);
        options.faults.replyFaultAt = at;
        options.faults.replyFaultReads = reads;
        // A verify's reads come after the access code and the 69 writes.
        options.faults.xonFloodAfter =
            xonFloodAfter >= 0 && Workflow(workflow) == Workflow::Verify ? xonFloodAfter + 69 : xonFloodAfter;
        RecordingSink sink;
        const auto said = [&sink] { return qPrintable(sink.log.join(QLatin1Char('\n'))); };

        if (Workflow(workflow) == Workflow::Receive) {
            TransferResult result;
            TProfile profile = ReceivedFrom(options, &result, &sink);
            if (readsRight) {
                QVERIFY2(result.ok(), said());
                QCOMPARE(RecordLines(profile), m_memoryRecords);
                return;
            }
            QCOMPARE(int(result.status), int(TransferResult::Status::Failed));
            QVERIFY(!result.failedBlocks.isEmpty());
            // The reason is logged with the record that was not read.
            bool logged = false;
            for (const QString& line : sink.log)
                logged = logged || (line.contains(QLatin1String(" not read: ")) && line.contains(reason));
            QVERIFY2(logged, said());
            QVERIFY(!sink.log.contains(QStringLiteral("received data from remote equipment")));
            return;
        }

        QTemporaryDir backups;
        QVERIFY(backups.isValid());
        Meter meter(options);
        const FileLines lines = SentLines();
        SendOptions send;
        send.backup = Workflow(workflow) == Workflow::Backup;
        send.verify = Workflow(workflow) == Workflow::Verify;
        send.backupFolder = backups.path();
        send.modelName = QStringLiteral("KESTRALIN+");
        TransferEngine engine(sink, 0);
        const TransferResult result = engine.Send(lines, QStringLiteral("sent.pro"), send);
        const QStringList files = QDir(backups.path()).entryList(QDir::Files);

        if (Workflow(workflow) == Workflow::Backup) {
            if (readsRight) {
                QVERIFY2(result.ok(), said());
                QCOMPARE(files.size(), 1);
                FileLines backupLines;
                QFile file(backups.filePath(files.first()));
                QVERIFY(file.open(QIODevice::ReadOnly));
                for (const QByteArray& line : file.readAll().split('\n'))
                    backupLines << line.trimmed();
                TProfile backup(&backupLines);
                QVERIFY(backup.LoadFromList());
                // Every load names the model in message 0 (address 000D);
                // the rest is the meter's memory, record for record.
                FileLines expected = m_memoryRecords;
                FileLines got = RecordLines(backup);
                const auto message0 = [](const QByteArray& line) { return line.startsWith("send *E2P000D"); };
                expected.removeIf(message0);
                got.removeIf(message0);
                QCOMPARE(got.size(), 68);
                QCOMPARE(got, expected);
                return;
            }
            QCOMPARE(int(result.status), int(TransferResult::Status::BackupFailed));
            QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
            QVERIFY(files.isEmpty());              // no backup with wrong data
            QCOMPARE(meter.Writes(), 0);           // and nothing written after it
            QCOMPARE(result.sentCommands, 0);
            return;
        }

        // Verify: every record went out; the read-back could not be believed.
        QCOMPARE(meter.Writes(), 69);
        if (readsRight) {
            QVERIFY2(result.ok(), said());
            return;
        }
        QCOMPARE(int(result.status), int(TransferResult::Status::VerifyFailed));
        QVERIFY2(result.differences.isEmpty(), said()); // unverified, never "different"
        QVERIFY(!result.unverified.isEmpty());
        QVERIFY2(result.unverified.join(QLatin1Char('\n')).contains(reason), said());
        QVERIFY(!meter.emulator.Commands().contains("*RST"));
    }

    // An erased message (all 0xFF) is a well-formed reply: it reads as the
    // message decoder has always read it.
    void erasedMessageReadsAsEver()
    {
        const int erased = 3;
        QByteArray memory = EquipmentEmulator::DefaultMemory();
        TProfile layout(nullptr);
        layout.SetDefaults();
        const int count = int(layout.GetMessageMaxLen(erased)) + 1;
        memory.replace(MessageAddress(erased), count, QByteArray(count, char(0xFF)));
        EmulatorOptions options;
        options.memory = memory;

        RecordingSink sink;
        TransferResult result;
        TProfile profile = ReceivedFrom(options, &result, &sink);
        QVERIFY2(result.ok(), qPrintable(sink.log.join(QLatin1Char('\n'))));

        TProfile expected(nullptr);
        expected.SetDefaults();
        expected.ApplyMemoryImage(MessageAddress(erased), QByteArray(2 * count, 'F'));
        QCOMPARE(profile.Message(erased), expected.Message(erased));
    }

    // Replies without line end: each ends by the silence after it, so the
    // Receive is right and takes a second or so per read at most, not the
    // whole reply limit of time-outs.
    void unendedRepliesStillRead()
    {
        EmulatorOptions options;
        options.faults.noLineEnd = true;
        RecordingSink sink;
        TransferResult result;
        TProfile profile = ReceivedFrom(options, &result, &sink);
        QVERIFY2(result.ok(), qPrintable(sink.log.join(QLatin1Char('\n'))));
        QCOMPARE(RecordLines(profile), m_memoryRecords);
    }
};

QTEST_GUILESS_MAIN(HostileRepliesTest)
#include "hostile_replies_test.moc"
