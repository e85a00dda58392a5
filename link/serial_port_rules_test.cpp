// SPDX-License-Identifier: GPL-3.0-or-later
// The byte-level rules of SerialPort, over a scripted byte source so that
// time-outs cost nothing.

#include "link/port_table.h"
#include "link/protocol.h"
#include "link/scripted_serial_device.h"
#include "link/serial_port.h"

#include <QTest>

namespace {

constexpr int T = ScriptedSerialDevice::Timeout;
constexpr int F = ScriptedSerialDevice::ReadFailure;

QList<int> Repeat(const QList<int>& steps, int times)
{
    QList<int> out;
    for (int i = 0; i < times; ++i)
        out += steps;
    return out;
}

// A port on COM1 over a script, opened and configured as every client does.
struct ScriptedLine {
    explicit ScriptedLine(const QList<int>& script, int after = T)
    {
        auto device = std::make_unique<ScriptedSerialDevice>(script, after);
        log = device->Log();
        port = std::make_unique<SerialPort>(std::move(device));
        port->SelectPort(0);
        port->OpenPort();
        port->ConfigurePort();
    }
    std::shared_ptr<const ScriptedSerialDevice::Record> log;
    std::unique_ptr<SerialPort> port;
};

} // namespace

class SerialPortRulesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=scripted"), nullptr));
    }

    void waitForByte_data()
    {
        QTest::addColumn<QList<int>>("script");
        QTest::addColumn<int>("awaited");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("unread"); // script steps left: shows where the wait stopped

        QTest::newRow("awaited byte at once") << QList<int> {XON} << int(XON) << true << 0;
        QTest::newRow("NAK ignored while waiting for XON") << QList<int> {NAK, NAK, XON} << int(XON) << true << 0;
        QTest::newRow("NAK ignored while waiting for XOFF") << QList<int> {NAK, XOFF} << int(XOFF) << true << 0;
        QTest::newRow("NAK while waiting for ACK fails at once") << QList<int> {NAK, ACK} << int(ACK) << false << 1;
        QTest::newRow("other bytes are passed over") << Repeat({'x'}, 500) + QList<int> {ACK} << int(ACK) << true << 0;
        QTest::newRow("31 empty reads still wait") << Repeat({T}, 31) + QList<int> {XOFF} << int(XOFF) << true << 0;
        QTest::newRow("32 empty reads fail") << Repeat({T}, 32) + QList<int> {XOFF} << int(XOFF) << false << 1;
        QTest::newRow("bytes between empty reads do not reset the count")
            << Repeat({T, 'A'}, 31) + QList<int> {T, XOFF} << int(XOFF) << false << 1;
        QTest::newRow("failed reads count as empty reads") << Repeat({F}, 32) + QList<int> {XON} << int(XON) << false << 1;
    }

    void waitForByte()
    {
        QFETCH(QList<int>, script);
        QFETCH(int, awaited);
        QFETCH(bool, result);
        QFETCH(int, unread);
        ScriptedLine line(script);
        QCOMPARE(line.port->WaitForByte(static_cast<std::uint8_t>(awaited)), result);
        QCOMPARE(line.port->LastStatus(), result);
        QCOMPARE(line.log->remaining, unread);
    }

    void waitForByteErrors()
    {
        ScriptedLine silent({}, T);
        QVERIFY(!silent.port->WaitForByte(XON));
        QCOMPARE(silent.port->LastError(), LinkError::Timeout);

        // Empty reads that each took longer than their time-out: still a
        // silent line, not one that sent something else.
        ScriptedLine slow(Repeat({ScriptedSerialDevice::LateTimeout}, WaitMissLimit));
        QVERIFY(!slow.port->WaitForByte(XON));
        QCOMPARE(slow.port->LastError(), LinkError::Timeout);
        QCOMPARE(slow.port->LastErrorReason(), LinkErrorReason(LinkError::Timeout, QStringLiteral("no answer from the equipment")));
        QCOMPARE(slow.log->reads, WaitMissLimit);

        ScriptedLine rejected({NAK});
        QVERIFY(!rejected.port->WaitForByte(ACK));
        QCOMPARE(rejected.port->LastError(), LinkError::Rejected);
    }

    // A line that never stops sending other bytes must not hold the wait.
    void streamingBytesEndTheWait()
    {
        ScriptedLine line({}, 'x');
        QVERIFY(!line.port->WaitForByte(XON));
        QCOMPARE(line.port->LastError(), LinkError::Timeout);
        QVERIFY(line.log->reads <= WaitDiscardLimit);
    }

    void readLine_data()
    {
        QTest::addColumn<QList<int>>("script");
        QTest::addColumn<int>("len");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("unread");

        const auto b = ScriptedSerialDevice::Bytes;
        QTest::newRow("two letters and CR LF") << b("OK\r\n") << 32 << QByteArray("OK") << true << 1;
        QTest::newRow("LF ends") << b("OK\nXY") << 32 << QByteArray("OK") << true << 2;
        QTest::newRow("NUL ends") << b(QByteArray("OK\0XY", 5)) << 32 << QByteArray("OK") << true << 2;
        QTest::newRow("bell shows as a point") << b("A\aB\r\n") << 32 << QByteArray("A.B") << true << 1;
        QTest::newRow("TAB shows as a blank") << b("A\tB\r\n") << 32 << QByteArray("A B") << true << 1;
        QTest::newRow("XON and DEL show as points") << b("A\x11\x7F" "B\r") << 32 << QByteArray("A..B") << true << 0;
        QTest::newRow("bytes above 127 unchanged") << b("\xE9\xFF\r") << 32 << QByteArray("\xE9\xFF") << true << 0;
        QTest::newRow("first byte late: empty") << QList<int> {T} + b("AB\r\n") << 32 << QByteArray() << true << 1;
        QTest::newRow("time-out ends the text, reading goes on to the line end")
            << b("AB") + QList<int> {T} + b("CD\r\n") << 32 << QByteArray("AB") << true << 1;
        QTest::newRow("limit without line end") << b("ABCDEFGH") << 4 << QByteArray("ABCD") << true << 4;
        QTest::newRow("time-outs count as attempts") << b("AB") + Repeat({T}, 5) + b("CD") << 7
                                                     << QByteArray("AB") << true << 2;
        QTest::newRow("failed read") << b("AB") + QList<int> {F} + b("CD\r") << 32 << QByteArray("AB") << false << 3;
    }

    void readLine()
    {
        QFETCH(QList<int>, script);
        QFETCH(int, len);
        QFETCH(QByteArray, reply);
        QFETCH(bool, result);
        QFETCH(int, unread);
        ScriptedLine line(script);
        QByteArray buffer("*?NAM");
        QCOMPARE(line.port->ReadLine(buffer, len), result);
        QCOMPARE(buffer, reply);
        QCOMPARE(line.log->remaining, unread);
    }

    void writeLine_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("sent");
        QTest::newRow("short") << 5 << 5;
        QTest::newRow("253 characters") << 253 << 253;
        QTest::newRow("254 characters are cut to 253") << 254 << 253;
        QTest::newRow("300 characters are cut to 253") << 300 << 253;
    }

    void writeLine()
    {
        QFETCH(int, length);
        QFETCH(int, sent);
        QByteArray text(length, 'A');
        for (int i = 0; i < length; ++i)
            text[i] = static_cast<char>('A' + i % 26);
        const QByteArray original = text;
        ScriptedLine line({});
        QVERIFY(line.port->WriteLine(text));
        QCOMPARE(text, original.left(sent)); // the caller's text is cut too
        QCOMPARE(line.log->written, original.left(sent) + "\r\n");
        QCOMPARE(line.port->BytesWritten(), std::uint32_t(sent + 2));
    }

    void sendCommand()
    {
        ScriptedLine ok({XON, XOFF, ACK});
        QVERIFY(ok.port->SendCommand("*RST"));
        QCOMPARE(ok.log->written, QByteArray("*RST\r\n"));

        // No XON: nothing goes out.
        ScriptedLine notReady(Repeat({T}, 32));
        QVERIFY(!notReady.port->SendCommand("*RST"));
        QVERIFY(notReady.log->written.isEmpty());

        // Stale bytes before the XON and between XOFF and ACK are passed over.
        ScriptedLine noisy({'\r', '\n', XON, XON, XON, XOFF, XON, ACK});
        QVERIFY(noisy.port->SendCommand("*KF0"));
    }

    void query()
    {
        ScriptedLine line(QList<int> {XON, XOFF, ACK} + ScriptedSerialDevice::Bytes("*NAM KESTRALIN\r\n"));
        QByteArray buffer("*?NAM");
        QVERIFY(line.port->Query(buffer, NamQueryLimit));
        QCOMPARE(buffer, QByteArray("*NAM KESTRALIN"));
        QCOMPARE(line.log->written, QByteArray("*?NAM\r\n"));
        QCOMPARE(ModelNameFromReply(buffer), QByteArray("KESTRALIN"));

        // A rejected query reads no reply and keeps the command text.
        ScriptedLine rejected(QList<int> {XON, XOFF, NAK} + ScriptedSerialDevice::Bytes("*NAM X\r\n"));
        QByteArray command("*?NAM");
        QVERIFY(!rejected.port->Query(command, NamQueryLimit));
        QCOMPARE(command, QByteArray("*?NAM"));
    }

    void openAndConfigure()
    {
        ScriptedLine line({});
        QVERIFY(line.port->IsOpen());
        QVERIFY(line.log->purgedTransmit);
        QVERIFY(line.log->purgedReceive);
        QCOMPARE(line.log->settings.baudRate, 115200);
        QCOMPARE(line.log->settings.dataBits, 8);
        QCOMPARE(line.log->settings.parity, 'N');
        QCOMPARE(line.log->settings.stopBits, 1);
        QVERIFY(!line.log->settings.ctsFlow);
        QVERIFY(!line.log->settings.dsrFlow);
        QVERIFY(line.log->dtr);
        QVERIFY(line.log->rts);
        line.port->ClosePort();
        QVERIFY(!line.port->IsOpen());
        QVERIFY(!line.log->dtr);
        QVERIFY(!line.log->rts);
    }

    void portNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 0 << QStringLiteral("COM1");
        QTest::newRow("COM9") << 8 << QStringLiteral("COM9");
        QTest::newRow("COM10") << 9 << QStringLiteral("COM10");
        QTest::newRow("last") << 15 << QStringLiteral("COM16");
    }

    void portNames()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        SerialPort port(std::make_unique<ScriptedSerialDevice>());
        port.SelectPort(index);
        QCOMPARE(port.PortName(), name);
        QCOMPARE(port.PortIndex(), index);
    }

    void unmappedNameIsNotAvailable()
    {
        auto device = std::make_unique<ScriptedSerialDevice>();
        SerialPort port(std::move(device));
        port.SelectPort(9); // COM10: not in the table
        QVERIFY(!port.OpenPort());
        QVERIFY(!port.IsOpen());
        QCOMPARE(port.LastError(), LinkError::NotMapped);
        QVERIFY(port.LastErrorText().startsWith(QStringLiteral("COM10: not available")));
    }

    // One memory read of two bytes ("*?E2P0800002") through Ask, its reply
    // as scripted after XON, XOFF, ACK; every try hears the same answer.
    void askTakesOnlyWhatWasAskedFor_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("taken");  // empty: a failed read
        QTest::addColumn<QString>("reason");    // part of LastErrorReason()
        QTest::addColumn<int>("commands");      // command lines written

        const QByteArray tab("\t");
        QTest::newRow("well-formed") << QByteArray("*E2P1A2B\r\n") << QByteArray("*E2P1A2B") << QString() << 1;
        QTest::newRow("XONs before it are handshake") << QByteArray("\x11\x11*E2P1A2B\r\n") << QByteArray("*E2P1A2B")
                                                      << QString() << 1;
        QTest::newRow("handshake after its end") << QByteArray("*E2P1A2B\r\n\x13\x06") << QByteArray("*E2P1A2B")
                                                 << QString() << 1;
        QTest::newRow("ended by silence") << QByteArray("*E2P1A2B") << QByteArray("*E2P1A2B") << QString() << 1;
        QTest::newRow("a digit short") << QByteArray("*E2P1A2\r\n") << QByteArray()
                                       << QStringLiteral("the reply had 3 hexadecimal digits, 4 were asked for") << 2;
        QTest::newRow("a digit long") << QByteArray("*E2P1A2B3\r\n") << QByteArray()
                                      << QStringLiteral("the reply had 5 hexadecimal digits, 4 were asked for") << 2;
        QTest::newRow("lower case") << QByteArray("*E2P1a2b\r\n") << QByteArray()
                                    << QStringLiteral("character 6 is \"a\": hexadecimal digits come in upper case") << 2;
        QTest::newRow("another prefix") << QByteArray("*RDM1A2B\r\n") << QByteArray()
                                        << QStringLiteral("does not start with \"*E2P\"") << 2;
        QTest::newRow("XON inside") << QByteArray("*E2P1A\x11" "2B\r\n") << QByteArray()
                                    << QStringLiteral("the handshake byte XON came inside the reply, at character 7") << 2;
        QTest::newRow("a TAB is a blank") << QByteArray("*E2P1A" + tab + "2B\r\n") << QByteArray()
                                          << QStringLiteral("character 7 is \" \", not a hexadecimal digit") << 2;
        QTest::newRow("a bell") << QByteArray("*E2P1A\a2B\r\n") << QByteArray()
                                << QStringLiteral("the reply holds the byte 0x07 at character 7") << 2;
        QTest::newRow("NUL inside") << QByteArray("*E2P1A\0" "2B\r\n", 11) << QByteArray()
                                    << QStringLiteral("the reply holds the byte 0x00 at character 7") << 2;
        QTest::newRow("a second line") << QByteArray("*E2P1A2B\r\n*E2P1A2B\r\n") << QByteArray()
                                       << QStringLiteral("a second line followed the reply") << 2;
        QTest::newRow("an empty line") << QByteArray("\r\n") << QByteArray() << QStringLiteral("the reply line was empty")
                                       << 2;
        QTest::newRow("nothing after the ACK") << QByteArray() << QByteArray() << QStringLiteral("no reply after the ACK")
                                               << 2;
        QTest::newRow("only handshake for 100 characters") << QByteArray(100, '\x11') << QByteArray()
                                                            << QStringLiteral("only 100 handshake bytes") << 2;
        QTest::newRow("no line end within the limit") << "*E2P" + QByteArray(120, 'A') << QByteArray()
                                                      << QStringLiteral("no line end within 100 characters") << 2;
    }

    void askTakesOnlyWhatWasAskedFor()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, taken);
        QFETCH(QString, reason);
        QFETCH(int, commands);
        // Each answer is followed by silence: the end of what waits on the
        // line, then nothing until the next command.
        QList<int> script;
        for (int tried = 0; tried < QueryTries; ++tried)
            script << XON << XOFF << ACK << ScriptedSerialDevice::Bytes(answer) << T << T;
        ScriptedLine line(script);
        QByteArray reply;
        const bool ok = line.port->Ask(MemoryReadCommand(0x0800, 2), LongQueryLimit, MemoryReplyForm(2), &reply, QueryTries);
        QCOMPARE(ok, !taken.isEmpty());
        if (ok)
            QCOMPARE(reply, taken);
        else
            QVERIFY2(line.port->LastErrorReason().contains(reason), qPrintable(line.port->LastErrorReason()));
        QCOMPARE(int(line.log->written.count("*?E2P0800002\r\n")), commands);
    }

    // A late reply whose wait the equipment fills with idle XONs is no reply,
    // and an XON after a reply's line end is kept for the next command.
    void idleXonsAreNoReplyAndAnXonAfterItIsKept()
    {
        ScriptedLine line({XON, XOFF, ACK, XON, T, XON, T});
        QByteArray reply;
        QVERIFY(!line.port->Ask("*?STT", LongQueryLimit, ReplyForm {ReplyForm::Kind::Text}, &reply));
        QCOMPARE(line.port->LastError(), LinkError::Timeout);

        ScriptedLine kept({XON, XOFF, ACK, '*', 'S', '\r', '\n', XON, XOFF, ACK});
        QVERIFY(kept.port->Ask("*?STT", LongQueryLimit, ReplyForm {ReplyForm::Kind::Text}, &reply));
        QCOMPARE(reply, QByteArray("*S"));
        QVERIFY(kept.port->SendCommand("*KF0")); // its XON came after the reply
        QCOMPARE(kept.log->remaining, 0);
    }

    // A line that never stops saying XON: the read ends at the wait's bound
    // with its reason, and is not tried again into the same flood.
    void xonFloodEndsTheReadOnce()
    {
        ScriptedLine line({}, XON);
        QByteArray reply;
        QVERIFY(!line.port->Ask(MemoryReadCommand(0x1F00, 22), LongQueryLimit, MemoryReplyForm(22), &reply, QueryTries));
        QVERIFY2(line.port->LastErrorReason().contains(QLatin1String("other bytes without the awaited one")),
                 qPrintable(line.port->LastErrorReason()));
        QCOMPARE(int(line.log->written.count("*?E2P1F00016")), 1);
    }

    // Identification: one try, and a reply without "*" is no answer.
    void identificationTakesOneTry()
    {
        ScriptedLine line({XON, XOFF, ACK, 'N', 'A', 'M', '\r', '\n', XON, XOFF, ACK, '*', 'N', '\r', '\n'});
        QByteArray reply;
        QVERIFY(!line.port->Ask("*?NAM", NamQueryLimit, ReplyForm {ReplyForm::Kind::Starred}, &reply));
        QVERIFY(line.port->LastErrorReason().contains(QLatin1String("no \"*\"")));
        QCOMPARE(int(line.log->written.count("*?NAM")), 1);
    }
};

QTEST_APPLESS_MAIN(SerialPortRulesTest)
#include "serial_port_rules_test.moc"
