// SPDX-License-Identifier: GPL-3.0-or-later
// The serial trace's lines, bursts, secrets and a file that takes nothing.

#include "link/port_table.h"
#include "link/scripted_serial_device.h"
#include "link/serial_port.h"
#include "link/serial_trace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class SerialTraceTest : public QObject {
    Q_OBJECT

    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void formatLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("mask");
        QTest::addColumn<bool>("out");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("a query") << QByteArray("*?NAM\r") << QByteArray() << true
                                 << QByteArray("10:15:03.123456 COM3 > 2A 3F 4E 41 4D 0D  *?NAM.\n");
        QTest::newRow("handshake and 8-bit bytes") << QByteArray("\x13\x06\xE9\x7F", 4) << QByteArray() << false
                                                   << QByteArray("10:15:03.123456 COM3 < 13 06 E9 7F  ....\n");
        QTest::newRow("a secret keeps its line end") << QByteArray("*58203\r\n") << QByteArray("******  ") << true
                                                     << QByteArray("10:15:03.123456 COM3 > ** ** ** ** ** ** 0D 0A  ******..\n");
    }
    void formatLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, mask);
        QFETCH(bool, out);
        QFETCH(QByteArray, line);
        const std::int64_t at = ((10 * 60 + 15) * 60 + 3) * 1'000'000LL + 123456;
        QCOMPARE(SerialTrace::FormatLine(at, QStringLiteral("COM3"),
                                         out ? SerialTrace::Direction::Out : SerialTrace::Direction::In, bytes, mask),
                 line);
    }

    // Bytes that follow each other form one line; a turn of direction, of
    // port or a pause starts the next; a secret write never shows its bytes.
    void bursts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trace.txt"));
        QVERIFY(SerialTrace::Start(path, nullptr));
        QVERIFY(SerialTrace::Running());
        QCOMPARE(SerialTrace::Path(), path);
        SerialTrace::Bytes(QStringLiteral("COM1"), SerialTrace::Direction::In, "\x11", 1, false);
        SerialTrace::Bytes(QStringLiteral("COM1"), SerialTrace::Direction::Out, "*5820", 5, true);
        SerialTrace::Bytes(QStringLiteral("COM1"), SerialTrace::Direction::Out, "3\r\n", 3, true);
        SerialTrace::Bytes(QStringLiteral("COM1"), SerialTrace::Direction::In, "\x13", 1, false);
        SerialTrace::Bytes(QStringLiteral("COM1"), SerialTrace::Direction::In, "\x06", 1, false);
        SerialTrace::Bytes(QStringLiteral("COM2"), SerialTrace::Direction::In, "A", 1, false);
        QTest::qWait(SerialTrace::BurstGapUs / 1000 + 20);
        SerialTrace::Bytes(QStringLiteral("COM2"), SerialTrace::Direction::In, "B", 1, false);
        SerialTrace::Event(QStringLiteral("COM2"), QStringLiteral("closed"));
        SerialTrace::Stop();
        QVERIFY(!SerialTrace::Running());

        QList<QByteArray> lines = ReadAll(path).split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QVERIFY(lines.takeFirst().startsWith("# Kestralin serial trace, started "));
        QStringList shown;
        for (const QByteArray& line : lines)
            shown << QString::fromLatin1(line.mid(16)); // after the time stamp
        QCOMPARE(shown, QStringList({ "COM1 < 11  .", "COM1 > ** ** ** ** ** ** 0D 0A  ******..", "COM1 < 13 06  ..",
                                      "COM2 < 41  A", "COM2 < 42  B", "COM2 = closed" }));
        QVERIFY(!ReadAll(path).contains("58203"));
    }

    // The terminal sends what is typed byte by byte, with the line's XON in
    // between: a typed access code still never shows; other typed text does,
    // and a secret's start left unfinished when the line closes stays hidden.
    void typedSecret()
    {
        SerialTrace::AddTypedSecret("*58203");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trace.txt"));
        QVERIFY(SerialTrace::Start(path, nullptr));
        const auto type = [](const QByteArray& text) {
            for (char c : text) {
                SerialTrace::Bytes(QStringLiteral("COM3"), SerialTrace::Direction::Out, &c, 1, false);
                SerialTrace::Bytes(QStringLiteral("COM3"), SerialTrace::Direction::In, "\x11", 1, false);
                QTest::qWait(SerialTrace::BurstGapUs / 1000 + 5);
            }
        };
        type("*58203\r");
        type("*?VER\r");
        type("*5821\r");
        type("*582");
        SerialTrace::Event(QStringLiteral("COM3"), QStringLiteral("closed"));
        SerialTrace::Stop();

        QList<QByteArray> lines = ReadAll(path).split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        lines.takeFirst();
        QByteArray out;
        for (const QByteArray& line : lines) {
            if (line.mid(16).startsWith("COM3 > "))
                out += line.mid(16 + 7, line.indexOf("  ", 16 + 7) - 16 - 7) + ' ';
        }
        QCOMPARE(out, QByteArray("** ** ** ** ** ** 0D 2A 3F 56 45 52 0D 2A 35 38 32 31 0D ** ** ** ** "));
        QVERIFY(!ReadAll(path).contains("58203"));
    }

    // A line that echoes what it is sent brings the access code back: the
    // received side of the trace masks it as the sent side does, also when
    // the echo arrives in pieces, and leaves the rest of the line readable.
    void echoedSecret_data()
    {
        QTest::addColumn<QList<int>>("pieces"); // the echo's bytes, cut where a read ends
        QTest::newRow("in one read") << QList<int>{};
        QTest::newRow("cut after the star") << QList<int>{1};
        QTest::newRow("byte by byte") << QList<int>{1, 2, 3, 4, 5, 6};
    }

    void echoedSecret()
    {
        QFETCH(QList<int>, pieces);
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=scripted"), nullptr));
        const QByteArray echo = "*58203\r\n";
        QList<int> script {XON};
        for (int at = 0; at < echo.size(); ++at) {
            if (pieces.contains(at))
                script << ScriptedSerialDevice::Timeout; // the read-ahead ends here
            script << std::uint8_t(echo.at(at));
        }
        script << XOFF << ACK;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trace.txt"));
        QVERIFY(SerialTrace::Start(path, nullptr));
        SerialPort port(std::make_unique<ScriptedSerialDevice>(script));
        port.SelectPort(0);
        QVERIFY(port.OpenPort());
        QVERIFY(port.SendCommand("*58203", true));
        port.ClosePort();
        SerialTrace::Stop();

        const QByteArray trace = ReadAll(path);
        QVERIFY2(!trace.contains("58203"), trace.constData());
        QVERIFY2(!trace.contains("35 38 32 30 33"), trace.constData());
        QVERIFY2(trace.contains("COM1 < "), trace.constData());
        QVERIFY2(trace.contains("0D 0A"), trace.constData()); // the line end stays readable
    }

    // A trace that cannot be written says so once and stops; nothing else stops.
    void unwritableTraceReportedOnce()
    {
        QStringList reports;
        SerialTrace::SetFailureHandler([&reports](const QString& why) { reports << why; });
        QVERIFY(SerialTrace::Start(QStringLiteral("/dev/full"), nullptr));
        for (int i = 0; i < 5; ++i) {
            SerialTrace::Bytes(QStringLiteral("COM1"), i % 2 ? SerialTrace::Direction::In : SerialTrace::Direction::Out,
                               "x", 1, false);
            SerialTrace::Event(QStringLiteral("COM1"), QStringLiteral("closed"));
        }
        SerialTrace::Stop();
        SerialTrace::SetFailureHandler(nullptr);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].startsWith(QStringLiteral("Serial trace \"/dev/full\" cannot be written: ")), qPrintable(reports[0]));
        QVERIFY(reports[0].endsWith(QStringLiteral("; tracing stopped")));
        QVERIFY(!SerialTrace::Running());

        QString error;
        QVERIFY(!SerialTrace::Start(QStringLiteral("/nonexistent/folder/trace.txt"), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Unable to start the serial trace \"/nonexistent/folder/trace.txt\": ")),
                 qPrintable(error));
    }
};

QTEST_APPLESS_MAIN(SerialTraceTest)
#include "serial_trace_test.moc"
