// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing reaches a meter that the file does not hold: kestralin-cli send,
// fleet send, verify, diff and show against emulated meters, with files that
// hold no profile, damaged data lines, or only some blocks.

#include "profile/hex.h"
#include "profile/tprofile.h"
#include "sim/emulator_fleet.h"
#include "sim/equipment_emulator.h"
#include "tests/cli_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

int memoryWrites(const QList<QByteArray>& commands)
{
    int n = 0;
    for (const QByteArray& c : commands)
        n += c.startsWith("*E2P") ? 1 : 0;
    return n;
}

// The default profile's 78 lines.
QList<QByteArray> defaultLines()
{
    FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    profile.WriteToList(lines, QStringLiteral("site.pro"));
    return lines;
}

constexpr int ConfigLine = 7;
constexpr int FirstPointLine = 9;
constexpr int FirstMessageLine = 26;

} // namespace

class CliDocumentTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    CliRun run(const QStringList& arguments) { return RunCli(arguments, m_dir.path()); }
    CliRun runOn(const EquipmentEmulator& equipment, QStringList arguments)
    {
        arguments.prepend(QStringLiteral("COM2=") + equipment.DevicePath());
        arguments.prepend(QStringLiteral("--ports"));
        return run(arguments);
    }

    bool write(const char* name, const QList<QByteArray>& lines)
    {
        QFile file(m_dir.filePath(QLatin1String(name)));
        QByteArray text;
        for (const QByteArray& line : lines)
            text += line + "\r\n";
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

    // The default lines without the data lines of the blocks not kept.
    static QList<QByteArray> blocksOnly(bool config, bool points, bool messages)
    {
        QList<QByteArray> kept;
        int number = 0;
        for (const QByteArray& line : defaultLines()) {
            ++number;
            if ((number == ConfigLine && !config)
                || (number >= FirstPointLine && number < FirstPointLine + PointCount && !points)
                || (number >= FirstMessageLine && number < FirstMessageLine + MessageCount && !messages))
                continue;
            kept << line;
        }
        return kept;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    }

    // Each damaged line is named with its number; nothing is written to the
    // meter unless --defaults asks for the defaults in its place.
    void damagedLineRefused_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        const QList<QByteArray> lines = defaultLines();
        const QByteArray point1 = lines[FirstPointLine - 1].left(lines[FirstPointLine - 1].indexOf("    #"));
        QByteArray badDigit = point1;
        badDigit[13 + 5] = 'G';
        QTest::newRow("one byte short") << FirstPointLine << point1.left(point1.size() - 2)
                                        << "not a valid detection point record, point 1 keeps its default";
        QTest::newRow("bad digit") << FirstPointLine << badDigit
                                   << "not a valid detection point record, point 1 keeps its default";
        QTest::newRow("unknown address") << FirstPointLine << QByteArray("send *E2P0801") + point1.mid(13)
                                         << "no record at address 0801, the line is not read";
        QTest::newRow("send without a command") << FirstPointLine << QByteArray("send")
                                                << "a \"send\" line with no command; the reader stops here and the "
                                                   "lines after it are not read";
    }
    void damagedLineRefused()
    {
        QFETCH(int, line);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QList<QByteArray> lines = defaultLines();
        lines[line - 1] = text;
        QVERIFY(write("site.pro", lines));
        const QString named = QStringLiteral("site.pro line %1: %2").arg(line).arg(reason);

        EquipmentEmulator equipment;
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        const CliRun refused = runOn(equipment, {QStringLiteral("send"), QStringLiteral("site.pro")});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(QStringLiteral("kestralin-cli send: ") + named + QLatin1Char('\n')),
                 qPrintable(refused.err));
        QCOMPARE(memoryWrites(equipment.Commands()), 0);
        QVERIFY(refused.out.filter(QStringLiteral("Detecting")).isEmpty()); // no port touched

        // verify and diff compare nothing from such a file; show names the line.
        const CliRun verify = runOn(equipment, {QStringLiteral("verify"), QStringLiteral("site.pro")});
        QCOMPARE(verify.exitCode, 2);
        QVERIFY2(verify.err.contains(named), qPrintable(verify.err));
        QVERIFY(write("other.pro", defaultLines()));
        const CliRun diff = run({QStringLiteral("diff"), QStringLiteral("other.pro"), QStringLiteral("site.pro")});
        QCOMPARE(diff.exitCode, 2);
        QVERIFY2(diff.err.contains(named), qPrintable(diff.err));
        const CliRun show = run({QStringLiteral("show"), QStringLiteral("site.pro")});
        QCOMPARE(show.exitCode, 0);
        QCOMPARE(show.err, QStringLiteral("kestralin-cli show: ") + named + QLatin1Char('\n'));

        // On purpose: all 69 records, the damaged one as its default.
        const CliRun sent =
            runOn(equipment, {QStringLiteral("send"), QStringLiteral("--defaults"), QStringLiteral("site.pro")});
        QCOMPARE(sent.exitCode, 0);
        QCOMPARE(memoryWrites(equipment.Commands()), 69 + 0);
        QVERIFY(sent.out.contains(QStringLiteral("processed 69 data lines of 78")));
    }

    // What the reader takes by its rules is sent as ever.
    void readerRulesStillSend_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QList<QByteArray> lines = defaultLines();
        QTest::newRow("lower case") << lines[FirstPointLine - 1].toLower();
        QTest::newRow("characters after the last digit")
            << lines[FirstPointLine - 1].left(lines[FirstPointLine - 1].indexOf("    #")) + "Z9";
    }
    void readerRulesStillSend()
    {
        QFETCH(QByteArray, text);
        QList<QByteArray> lines = defaultLines();
        lines[FirstPointLine - 1] = text;
        QVERIFY(write("rules.pro", lines));
        EquipmentEmulator equipment;
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        const CliRun sent = runOn(equipment, {QStringLiteral("send"), QStringLiteral("--no-backup"), QStringLiteral("rules.pro")});
        QCOMPARE(sent.exitCode, 0);
        QCOMPARE(sent.err, QString());
        QCOMPARE(memoryWrites(equipment.Commands()), 69);
    }

    // A file of some blocks sends exactly those; the meter keeps the rest.
    void partialFileSendsItsBlocks_data()
    {
        QTest::addColumn<bool>("config");
        QTest::addColumn<bool>("messages");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("notice");
        QTest::newRow("messages only") << false << true << 52
                                       << "part.pro holds only the text messages: the meter's configuration and "
                                          "detection points are kept";
        QTest::newRow("config only") << true << false << 1
                                     << "part.pro holds only the configuration: the meter's detection points and "
                                        "text messages are kept";
    }
    void partialFileSendsItsBlocks()
    {
        QFETCH(bool, config);
        QFETCH(bool, messages);
        QFETCH(int, writes);
        QFETCH(QString, notice);
        QVERIFY(write("part.pro", blocksOnly(config, false, messages)));
        // The meter holds something else everywhere: what it keeps must stay.
        EmulatorOptions options;
        options.memory = QByteArray(EmulatorMemorySize, char(0x5A));
        EquipmentEmulator equipment(options);
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        const CliRun sent = runOn(equipment, {QStringLiteral("send"), QStringLiteral("--no-backup"),
                                              QStringLiteral("--no-verify"), QStringLiteral("part.pro")});
        QCOMPARE(sent.exitCode, 0);
        QVERIFY2(sent.err.contains(notice), qPrintable(sent.err));
        QCOMPARE(memoryWrites(equipment.Commands()), writes);
        QCOMPARE(equipment.Memory().at(PointsAddress), char(0x5A));
        QCOMPARE(equipment.Memory().at(config ? MessagesAddress : ConfigAddress), char(0x5A));

        const CliRun all = runOn(equipment, {QStringLiteral("send"), QStringLiteral("--no-backup"),
                                             QStringLiteral("--defaults"), QStringLiteral("part.pro")});
        QCOMPARE(all.exitCode, 0);
        QCOMPARE(memoryWrites(equipment.Commands()), writes + 69);
    }

    // An erased meter (every byte 0xFF) takes the default Send: its backup
    // keeps the records that do not decode as the bytes read, and that
    // backup, restored into another meter, gives back the same bytes.
    void erasedMeterBackupAndRestore()
    {
        QVERIFY(write("site.pro", defaultLines()));
        EmulatorOptions erased;
        erased.memory = QByteArray(EmulatorMemorySize, char(0xFF));
        EquipmentEmulator meter(erased);
        QString error;
        QVERIFY2(meter.Start(&error), qPrintable(error));
        const CliRun sent = runOn(meter, {QStringLiteral("send"), QStringLiteral("site.pro")});
        QCOMPARE(sent.exitCode, 0);
        QVERIFY(sent.out.contains(QStringLiteral("verified: 69 records read back as sent")));
        QCOMPARE(meter.Commands().last(), QByteArray("*RST"));
        const QStringList backedUp = sent.out.filter(QStringLiteral("equipment backed up to "));
        QCOMPARE(backedUp.size(), 1);
        const QString backup = backedUp[0].mid(int(qstrlen("equipment backed up to ")));
        QFile file(backup);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("    # as read"), text.constData());

        // Another meter, holding the defaults: the backup puts back the erased bytes.
        EquipmentEmulator other;
        QVERIFY2(other.Start(&error), qPrintable(error));
        const CliRun restored = runOn(other, {QStringLiteral("send"), QStringLiteral("--no-backup"), backup});
        QCOMPARE(restored.exitCode, 0);
        QCOMPARE(restored.err, QString());
        QVERIFY2(restored.out.contains(QStringLiteral("verified: 69 records read back as sent")),
                 qPrintable(restored.out.join('\n')));
        const QByteArray memory = other.Memory();
        QCOMPARE(memory.mid(ConfigAddress, 22), QByteArray(22, char(0xFF)));
        QCOMPARE(memory.mid(PointsAddress, PointCount * PointSize), QByteArray(PointCount * PointSize, char(0xFF)));
        QCOMPARE(memory.mid(MessagesAddress, MessageAddress(MessageCount) - MessagesAddress),
                 QByteArray(MessageAddress(MessageCount) - MessagesAddress, char(0xFF)));
    }

    // fleet send refuses what send refuses: nothing reaches any meter.
    void fleetSendRefusesNoProfile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a password file") << QByteArray("root:x:0:0:root:/root:/bin/bash\nbin:x:1:1::/:/sbin/nologin\n");
    }
    void fleetSendRefusesNoProfile()
    {
        QFETCH(QByteArray, bytes);
        QFile file(m_dir.filePath(QStringLiteral("empty.pro")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EmulatorFleet fleet;
        QString error;
        QVERIFY2(fleet.Start(QList<EmulatorOptions>(2), &error), qPrintable(error));
        const CliRun refused = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"),
                                    QStringLiteral("send"), QStringLiteral("empty.pro")});
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(refused.err, QStringLiteral("kestralin-cli fleet: empty.pro holds no profile data; nothing was sent\n"));
        for (int m = 0; m < 2; ++m)
            QCOMPARE(memoryWrites(fleet.Meter(m).Commands()), 0);

        const CliRun sent = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"),
                                 QStringLiteral("send"), QStringLiteral("--defaults"), QStringLiteral("--no-backup"),
                                 QStringLiteral("empty.pro"), QStringLiteral("--log-dir"), QStringLiteral("logs")});
        QCOMPARE(sent.exitCode, 0);
        for (int m = 0; m < 2; ++m)
            QCOMPARE(memoryWrites(fleet.Meter(m).Commands()), 69);
    }

    void fleetSendOfAPartialFile()
    {
        QVERIFY(write("part.pro", blocksOnly(false, false, true)));
        EmulatorFleet fleet;
        QString error;
        QVERIFY2(fleet.Start(QList<EmulatorOptions>(2), &error), qPrintable(error));
        const CliRun sent = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"),
                                 QStringLiteral("send"), QStringLiteral("--no-backup"), QStringLiteral("part.pro"),
                                 QStringLiteral("--log-dir"), QStringLiteral("logs")});
        QCOMPARE(sent.exitCode, 0);
        QVERIFY2(sent.err.contains(QStringLiteral("part.pro holds only the text messages")), qPrintable(sent.err));
        for (int m = 0; m < 2; ++m)
            QCOMPARE(memoryWrites(fleet.Meter(m).Commands()), 52);
    }
};

QTEST_GUILESS_MAIN(CliDocumentTest)
#include "cli_document_test.moc"
