// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated equipment: its memory images, replies and faults, through
// the real serial code on a pseudo-terminal.

#include "link/port_table.h"
#include "link/protocol.h"
#include "link/serial_port.h"
#include "profile/pro_file.h"
#include "profile/tprofile.h"
#include "sim/emulated_line.h"
#include "sim/equipment_emulator.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

class EquipmentEmulatorTest : public QObject {
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("reply");

        QTest::newRow("name") << QByteArray("*?NAM") << true << QByteArray("*NAM KESTRALIN+");
        QTest::newRow("version") << QByteArray("*?VER") << true << QByteArray("*VER 3.39");
        QTest::newRow("register") << QByteArray("*?REG00") << true << QByteArray("*RG00FF");
        QTest::newRow("other register") << QByteArray("*?REG01") << true << QByteArray("*RG0000");
        QTest::newRow("status") << QByteArray("*?STT") << true << QByteArray("*STT 00 0000");
        QTest::newRow("memory read") << QByteArray("*?E2P1FFE002") << true << QByteArray("*E2PFFFF");
        QTest::newRow("empty memory read") << QByteArray("*?E2P0000000") << true << QByteArray("*E2P");
        QTest::newRow("read beyond 8 KiB") << QByteArray("*?E2P1FFF002") << false << QByteArray("*?E2P1FFF002");
        QTest::newRow("read with lower-case hex") << QByteArray("*?E2P1f00016") << false << QByteArray("*?E2P1f00016");
        QTest::newRow("read without count") << QByteArray("*?E2P1F00") << false << QByteArray("*?E2P1F00");
        QTest::newRow("unknown query") << QByteArray("*?XYZ") << false << QByteArray("*?XYZ");
    }

    void replies()
    {
        QFETCH(QByteArray, command);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, reply);
        EmulatedLine line;
        QVERIFY(line.Ready());
        QByteArray buffer = command;
        QCOMPARE(line.port.Query(buffer, LongQueryLimit), accepted);
        QCOMPARE(buffer, reply);
        if (!accepted)
            QCOMPARE(line.port.LastError(), LinkError::Rejected);
    }

    void commands_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("accepted");
        for (const char* c : {"*58203", "*RST", "*KF0", "*KF1", "*KF2", "*E2P1F0001", "*E2P1FFFAA"})
            QTest::newRow(c) << QByteArray(c) << true;
        QTest::newRow("write beyond 8 KiB") << QByteArray("*E2P1FFFAABB") << false;
        QTest::newRow("write with odd data") << QByteArray("*E2P1F00ABC") << false;
        QTest::newRow("write without data") << QByteArray("*E2P1F00") << false;
        QTest::newRow("write in lower case") << QByteArray("*E2P1f00ab") << false;
        QTest::newRow("KF3") << QByteArray("*KF3") << false;
        QTest::newRow("wrong access code") << QByteArray("*58204") << false;
    }

    void commands()
    {
        QFETCH(QByteArray, command);
        QFETCH(bool, accepted);
        EmulatedLine line;
        const QByteArray before = line.emulator.Memory();
        QCOMPARE(line.port.SendCommand(command), accepted);
        if (!accepted)
            QCOMPARE(line.emulator.Memory(), before);
        QCOMPARE(line.emulator.Commands(), QList<QByteArray> {command});
    }

    void memoryRoundTrip()
    {
        EmulatedLine line;
        QVERIFY(line.port.SendCommand("*E2P092C0102030405"));
        QByteArray buffer = MemoryReadCommand(0x092C, 5);
        QVERIFY(line.port.Query(buffer, LongQueryLimit));
        QCOMPARE(buffer.mid(MemoryReplyPrefix), QByteArray("0102030405"));
        QCOMPARE(line.emulator.Memory().mid(0x092C, 5), QByteArray("\x01\x02\x03\x04\x05"));
        QCOMPARE(line.emulator.Memory().size(), EmulatorMemorySize);
    }

    // The in-process line (Windows' only one, any platform's on request):
    // the same exchanges through a port opened on the line's name, one port
    // at a time, and a pulled cable fails the port's next exchange.
    void loopbackLine()
    {
        EmulatorOptions options;
        options.loopback = true;
        EmulatedLine line(options);
        QVERIFY(line.Ready());
        QVERIFY(line.emulator.DevicePath().startsWith(QStringLiteral("loopback:")));
        QCOMPARE(line.Ask("*?NAM"), QByteArray("*NAM KESTRALIN+"));
        QVERIFY(line.port.SendCommand("*E2P092C0102030405"));
        QByteArray buffer = MemoryReadCommand(0x092C, 5);
        QVERIFY(line.port.Query(buffer, LongQueryLimit));
        QCOMPARE(buffer.mid(MemoryReplyPrefix), QByteArray("0102030405"));
        buffer = "*?XYZ";
        QVERIFY(!line.port.Query(buffer, LongQueryLimit));
        QCOMPARE(line.port.LastError(), LinkError::Rejected);

        SerialPort second;
        second.SelectPort(0);
        QVERIFY(!second.OpenPort());
        QCOMPARE(second.LastError(), LinkError::Busy);

        line.emulator.ClosePeer();
        QCOMPARE(line.Ask("*?NAM"), QByteArray("<failed>"));
        QCOMPARE(line.port.LastError(), LinkError::Gone);
        line.port.ClosePort();
        QVERIFY(!line.port.OpenPort());
        QCOMPARE(line.port.LastError(), LinkError::Missing);
    }

    // Idle XONs are repeated, so a program that purged on open and waits
    // for one is served; noise bytes before the star of a line do not count.
    void lineNoiseBeforeCommand()
    {
        EmulatedLine line;
        QThread::msleep(200);
        QByteArray noise("~~");
        QVERIFY(line.port.WriteLine(noise)); // a line without a star gets no answer
        QVERIFY(line.port.SendCommand("xx*RST"));
        QCOMPARE(line.emulator.Commands(), QList<QByteArray> {"*RST"});
    }

    void wirePacing()
    {
        EmulatorOptions options;
        options.faults.wirePacing = true;
        EmulatedLine line(options);
        QByteArray buffer = MemoryReadCommand(0x0000, 0x30);
        QVERIFY(line.port.Query(buffer, LongQueryLimit));
        QCOMPARE(buffer.size(), MemoryReplyPrefix + 2 * 0x30);
    }

    void runTimeFaults()
    {
        EmulatedLine line;
        QVERIFY(line.port.SendCommand("*RST"));
        EmulatorFaults faults;
        faults.nakAtWrite = 1;
        line.emulator.SetFaults(faults);
        QVERIFY(!line.port.SendCommand("*E2P180011"));
        QVERIFY(line.port.SendCommand("*E2P180011"));
        QCOMPARE(line.emulator.Faults().nakAtWrite, 1);
    }

    // The weak cell: the second write is acknowledged, and only its first
    // byte is stored one bit off; the writes around it are stored as sent.
    void corruptWrite_acknowledgesButStoresOneByteChanged()
    {
        EmulatorOptions options;
        options.faults.corruptWrite = 2;
        EmulatedLine line(options);
        QVERIFY(line.Ready());
        QVERIFY(line.port.SendCommand("*E2P18001122"));
        QVERIFY(line.port.SendCommand("*E2P18103344"));
        QVERIFY(line.port.SendCommand("*E2P18205566"));
        const QByteArray memory = line.emulator.Memory();
        QCOMPARE(memory.mid(0x1800, 2).toHex().toUpper(), QByteArray("1122"));
        QCOMPARE(memory.mid(0x1810, 2).toHex().toUpper(), QByteArray("3244"));
        QCOMPARE(memory.mid(0x1820, 2).toHex().toUpper(), QByteArray("5566"));
    }

    void defaultMemoryIsTheDefaultProfile()
    {
        const QByteArray memory = EquipmentEmulator::DefaultMemory("KESTRALIN");
        QCOMPARE(memory.size(), EmulatorMemorySize);
        FileLines lines;
        TProfile profile(&lines);
        profile.SetDefaults();
        profile.SetModelMessage();
        const QByteArray config = profile.EncodeConfigLine();
        const QByteArray hex = config.mid(config.indexOf("*E2P") + 8).split(' ').constFirst();
        QCOMPARE(memory.mid(ConfigAddress, hex.size() / 2).toHex().toUpper(), hex);
        QCOMPARE(memory.mid(MessagesAddress, 9), QByteArray("KESTRALIN"));
        QCOMPARE(EquipmentEmulator::DefaultMemory().mid(MessagesAddress, 10), QByteArray("KESTRALIN+"));
        QCOMPARE(static_cast<unsigned char>(memory.at(0x1800)), 0xFFu);
    }

    void loadProFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("default.pro"));
        FileLines lines;
        TProfile profile(&lines);
        profile.SetDefaults();
        profile.WriteToList(lines, path);
        QVERIFY(WriteProFile(path, lines).ok);
        QByteArray memory;
        QString error;
        QVERIFY2(EquipmentEmulator::LoadProFile(path, &memory, &error), qPrintable(error));
        QCOMPARE(memory, EquipmentEmulator::DefaultMemory("KESTRALIN"));
    }

    void loadProFileLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("at1800"); // two bytes at 0x1800 afterwards
        QTest::addColumn<QString>("error");
        const QByteArray erased("\xFF\xFF");
        QTest::newRow("data line") << QByteArray("send *E2P18000102\r\n") << true << QByteArray("\x01\x02") << "";
        QTest::newRow("lower case, brackets, comment")
            << QByteArray("# c\r\nSEND(*e2p18000a0b)    #x\n") << true << QByteArray("\x0a\x0b") << "";
        QTest::newRow("other commands skipped") << QByteArray("send *RST\nsend *E2P1800AA\n") << true
                                                << QByteArray("\xAA\xFF") << "";
        QTest::newRow("send alone ends the script") << QByteArray("send\nsend *E2P1800AA\n") << true << erased << "";
        QTest::newRow("bad data line") << QByteArray("#\nsend *E2P1800A\n") << false << erased << ":2: not a memory write";
        QTest::newRow("beyond 8 KiB") << QByteArray("send *E2P1FFFAABB\n") << false << erased << ":1:";
    }

    void loadProFileLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, at1800);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.pro"));
        QVERIFY(WriteText(path, text));
        QByteArray memory(EmulatorMemorySize, char(0xFF));
        QString message;
        QCOMPARE(EquipmentEmulator::LoadProFile(path, &memory, &message), ok);
        QCOMPARE(memory.mid(0x1800, 2), at1800);
        if (!ok) {
            QVERIFY2(message.startsWith(path) && message.contains(error), qPrintable(message));
        }
    }

    void dumps()
    {
#ifdef _WIN32
        QSKIP("POSIX only: Windows has no FIFOs (named pipes there are not files in a folder)");
#else
        QTemporaryDir dir;
        const QString memoryPath = dir.filePath(QStringLiteral("memory.bin"));
        const QString commandsPath = dir.filePath(QStringLiteral("commands.txt"));
        QString error;
        {
            EmulatedLine line;
            QVERIFY(line.port.SendCommand("*58203"));
            QVERIFY(line.port.SendCommand("*E2P1800C0FFEE"));
            line.emulator.Stop();
            QVERIFY(line.emulator.DumpMemory(memoryPath, &error));
            QVERIFY(line.emulator.DumpCommands(commandsPath, &error));
        }
        QFile commands(commandsPath);
        QVERIFY(commands.open(QIODevice::ReadOnly));
        QCOMPARE(commands.readAll(), QByteArray("*58203\n*E2P1800C0FFEE\n"));

        QByteArray memory;
        QVERIFY(EquipmentEmulator::LoadMemoryDump(memoryPath, &memory, &error));
        QCOMPARE(memory.mid(0x1800, 3), QByteArray("\xC0\xFF\xEE"));

        // A short dump is the start of the memory; a long one is no dump.
        QVERIFY(WriteText(memoryPath, "AB"));
        QVERIFY(EquipmentEmulator::LoadMemoryDump(memoryPath, &memory, &error));
        QCOMPARE(memory.size(), EmulatorMemorySize);
        QCOMPARE(memory.left(3), QByteArray("AB\xFF"));
        QVERIFY(WriteText(memoryPath, QByteArray(EmulatorMemorySize + 1, 'x')));
        QVERIFY(!EquipmentEmulator::LoadMemoryDump(memoryPath, &memory, &error));
        QVERIFY(error.contains(memoryPath));
        QVERIFY(!EquipmentEmulator::LoadMemoryDump(dir.filePath(QStringLiteral("none.bin")), &memory, &error));

        // A pipe (like /dev/stdout) is written into, not replaced by a file.
        const QString pipePath = dir.filePath(QStringLiteral("pipe"));
        QVERIFY(::mkfifo(QFile::encodeName(pipePath).constData(), 0600) == 0);
        const int reader = ::open(QFile::encodeName(pipePath).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        {
            EmulatedLine line;
            QVERIFY(line.port.SendCommand("*RST"));
            line.emulator.Stop();
            QVERIFY2(line.emulator.DumpCommands(pipePath, &error), qPrintable(error));
        }
        char got[16] = {};
        QCOMPARE(::read(reader, got, sizeof got), ssize_t(5));
        ::close(reader);
        QCOMPARE(QByteArray(got, 5), QByteArray("*RST\n"));
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(pipePath).constData(), &st) == 0);
        QVERIFY(S_ISFIFO(st.st_mode));
#endif
    }
};

QTEST_APPLESS_MAIN(EquipmentEmulatorTest)
#include "equipment_emulator_test.moc"
