// SPDX-License-Identifier: GPL-3.0-or-later
// SerialPort on real pseudo-terminals, against the equipment emulator.

#include "link/port_table.h"
#include "link/protocol.h"
#include "link/serial_port.h"
#include "sim/emulated_line.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

class SerialPortTest : public QObject {
    Q_OBJECT

private slots:
    void identification_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("versionText");
        QTest::addColumn<float>("number");

        QTest::newRow("KESTRALIN+ 3.40") << QByteArray("KESTRALIN+") << QByteArray("3.40") << QByteArray("KESTRALIN+")
                                         << QByteArray("3.40") << 3.40f;
        QTest::newRow("lower case, 3.39") << QByteArray("kestralin") << QByteArray("3.39") << QByteArray("KESTRALIN")
                                          << QByteArray("3.39") << 3.39f;
        QTest::newRow("long name, version with a word")
            << QByteArray("ABCDEFGHIJKLMNOPQRS") << QByteArray("2.10 beta") << QByteArray("ABCDEFGHIJKLMNOP")
            << QByteArray("2.10 beta") << 2.1f;
    }

    void identification()
    {
        QFETCH(QByteArray, model);
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, versionText);
        QFETCH(float, number);
        EmulatorOptions options;
        options.modelName = model;
        options.versionText = version;
        EmulatedLine line(options);
        QVERIFY(line.Ready());
        QCOMPARE(ModelNameFromReply(line.Ask("*?NAM")), name);
        const EquipmentVersion v = VersionFromReply(line.Ask("*?VER"));
        QCOMPARE(v.text, versionText);
        QCOMPARE(v.number, number);
        QCOMPARE(line.emulator.Commands(), (QList<QByteArray> {"*?NAM", "*?VER"}));
    }

    // Control characters of a reply, through the real terminal.
    void replyCharacters()
    {
        EmulatorOptions options;
        options.modelName = "A\tB\aC";
        EmulatedLine line(options);
        QCOMPARE(line.Ask("*?NAM"), QByteArray("*NAM A B.C"));
    }

    // With the kernel's terminal defaults left on the line (echo, line
    // editing, XON/XOFF flow control), the port's own set-up must make
    // XON and XOFF arrive as data and keep the command from being echoed.
    void handshakeOverTerminalDefaults()
    {
        EmulatorOptions options;
        options.rawLine = false;
        EmulatedLine line(options);
        QVERIFY(line.opened);
        QVERIFY(line.port.SendCommand("*58203"));
        QCOMPARE(line.Ask("*?NAM"), QByteArray("*NAM KESTRALIN+"));
        QVERIFY(line.port.SendCommand("*RST"));
        QCOMPARE(line.emulator.Commands(), (QList<QByteArray> {"*58203", "*?NAM", "*RST"}));
    }

    void memoryWriteAndRead()
    {
        EmulatedLine line;
        QVERIFY(line.port.SendCommand("*E2P1F00A0B00C"));
        QCOMPARE(line.Ask(MemoryReadCommand(0x1F00, 3), LongQueryLimit), QByteArray("*E2PA0B00C"));
        QCOMPARE(line.emulator.Memory().mid(0x1F00, 3), QByteArray("\xA0\xB0\x0C", 3));
    }

    void nakAtMemoryWrite()
    {
        EmulatorOptions options;
        options.faults.nakAtWrite = 2;
        EmulatedLine line(options);
        QVERIFY(line.port.SendCommand("*E2P180041"));
        QVERIFY(!line.port.SendCommand("*E2P180142"));
        QCOMPARE(line.port.LastError(), LinkError::Rejected);
        QVERIFY(line.port.SendCommand("*E2P180243"));
        QCOMPARE(line.emulator.Memory().mid(0x1800, 3), QByteArray("A\xFF" "C"));
    }

    void longCommandIsCut()
    {
        EmulatedLine line;
        QByteArray text = "*E2P0000" + QByteArray(292, '0');
        QCOMPARE(text.size(), 300);
        QVERIFY(line.port.WriteLine(text));
        QVERIFY(line.emulator.WaitForCommands(1, 5000));
        QCOMPARE(line.emulator.Commands().constFirst(), text.left(253));
    }

    void lateReplyReadsEmpty()
    {
        EmulatorOptions options;
        options.faults.replyDelayMs = 300;
        EmulatedLine line(options);
        QByteArray buffer("*?NAM");
        QVERIFY(line.port.Query(buffer, NamQueryLimit));
        QVERIFY(buffer.isEmpty());
        // The late line was read away: the next exchange is clean.
        line.emulator.SetFaults({});
        QCOMPARE(line.Ask("*?VER"), QByteArray("*VER 3.39"));
    }

    void replyWithoutLineEnd()
    {
        EmulatorOptions options;
        options.faults.noLineEnd = true;
        EmulatedLine line(options);
        QCOMPARE(line.Ask("*?NAM"), QByteArray("*NAM KESTRALIN+"));
        QCOMPARE(line.Ask("*?VER"), QByteArray("*VER 3.39"));
    }

    // The one real time-out: 32 empty reads of 105 ms each.
    void silentEquipment()
    {
        EmulatorOptions options;
        options.faults.silentAfter = 1;
        EmulatedLine line(options);
        QCOMPARE(line.Ask("*?NAM"), QByteArray("*NAM KESTRALIN+"));
        QVERIFY(!line.port.SendCommand("*RST"));
        QCOMPARE(line.port.LastError(), LinkError::Timeout);
        QCOMPARE(line.emulator.Commands().size(), 1); // nothing was written without XON
    }

    void garbageStreamIsBounded()
    {
        EmulatorOptions options;
        options.faults.garbageAfter = 0;
        EmulatedLine line(options);
        QVERIFY(!line.port.SendCommand("*?NAM"));
        QCOMPARE(line.port.LastError(), LinkError::Timeout);
        QVERIFY(line.port.LastErrorText().contains(QStringLiteral("other bytes")));
    }

    void pulledCable()
    {
        EmulatedLine line;
        QVERIFY(line.port.SendCommand("*RST"));
        line.emulator.ClosePeer();
        QVERIFY(!line.port.SendCommand("*RST"));
        QCOMPARE(line.port.LastError(), LinkError::Gone);
    }

    void exclusiveOpen()
    {
        EmulatorOptions options;
#ifdef Q_OS_WIN
        // Windows' serial driver grants a COM port to one handle only; Wine's
        // lets a pseudo-terminal behind a COM port be opened twice. The
        // in-process line keeps to Windows' rule.
        options.loopback = true;
#endif
        EmulatedLine line(options);
        SerialPort second;
        second.SelectPort(0);
        QVERIFY(!second.OpenPort());
        QCOMPARE(second.LastError(), LinkError::Busy);
        QVERIFY(second.LastErrorText().contains(QStringLiteral("not available")));
        line.port.ClosePort();
        QVERIFY(second.OpenPort());
        second.ConfigurePort();
        QCOMPARE(ModelNameFromReply([&] {
                     QByteArray b("*?NAM");
                     second.Query(b, NamQueryLimit);
                     return b;
                 }()),
                 QByteArray("KESTRALIN+"));
        second.ClosePort();
    }

    // Detection opens, closes and reopens ports with one object.
    void reopen()
    {
        EmulatedLine line;
        for (int round = 0; round < 3; ++round) {
            line.port.SelectPort(0);
            QVERIFY(line.port.OpenPort());
            line.port.ConfigurePort();
            QCOMPARE(line.Ask("*?NAM"), QByteArray("*NAM KESTRALIN+"));
            line.port.ClosePort();
        }
    }

    void openFailures()
    {
        QTemporaryFile plainFile;
        QVERIFY(plainFile.open());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString spec = QStringLiteral("COM2=/dev/kestralin-no-such-device,COM3=") + plainFile.fileName()
            + QStringLiteral(",COM4=") + folder.path();
        PortTable::SetCurrent(*PortTable::Parse(spec, nullptr));
        SerialPort port;

        port.SelectPort(0); // not in the table
        QVERIFY(!port.OpenPort());
        QCOMPARE(port.LastError(), LinkError::NotMapped);

        port.SelectPort(1);
        QVERIFY(!port.OpenPort());
        QCOMPARE(port.LastError(), LinkError::Missing);
        QCOMPARE(port.LastErrorText(),
                 QStringLiteral("COM2 (/dev/kestralin-no-such-device): not available: the device does not exist"));

        // A file is no serial line; writing commands into it would spoil it.
        port.SelectPort(2);
        QVERIFY(!port.OpenPort());
        QCOMPARE(port.LastError(), LinkError::NotSerial);
        QVERIFY(!port.IsOpen());

        // Nor is a folder (open() refuses it with EISDIR before any check).
        port.SelectPort(3);
        QVERIFY(!port.OpenPort());
        QCOMPARE(port.LastError(), LinkError::NotSerial);
        QCOMPARE(port.LastErrorText(), QStringLiteral("COM4 (%1): not available: not a serial device").arg(folder.path()));
    }
};

QTEST_APPLESS_MAIN(SerialPortTest)
#include "serial_port_test.moc"
