// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/send_line.h"

#include <QTest>

class SendLineTest : public QObject {
    Q_OBJECT

private slots:
    void classify_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("command");
        const int nothing = int(SendLine::Kind::Nothing);
        const int command = int(SendLine::Kind::Command);
        const int incomplete = int(SendLine::Kind::Incomplete);

        QTest::newRow("empty") << QByteArray() << nothing << QByteArray();
        QTest::newRow("comment after blanks") << QByteArray(" \t# send *E2P0000") << nothing << QByteArray();
        QTest::newRow("writer's data line, comment not sent")
            << QByteArray("send *E2P080012345678    #TPOINT01") << command << QByteArray("*E2P080012345678");
        QTest::newRow("lower case goes out upper case")
            << QByteArray("send *e2p1f00ab") << command << QByteArray("*E2P1F00AB");
        QTest::newRow("parenthesised") << QByteArray("send(*E2P0000FF)") << command << QByteArray("*E2P0000FF");
        QTest::newRow("comma does not end SEND") << QByteArray("SEND,*E2P0000FF") << nothing << QByteArray();
        QTest::newRow("send alone fails") << QByteArray("send") << incomplete << QByteArray();
        QTest::newRow("send with only a comment fails") << QByteArray("send   #nothing") << incomplete << QByteArray();
        QTest::newRow("other command is not sent") << QByteArray("send *RST") << nothing << QByteArray();
        QTest::newRow("other first word") << QByteArray("print *E2P0000") << nothing << QByteArray();
        QTest::newRow("LF ends the line") << QByteArray("send\n*E2P0000") << incomplete << QByteArray();
    }

    void classify()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(QByteArray, command);
        const SendLine result = ClassifySendLine(line);
        QCOMPARE(int(result.kind), kind);
        QCOMPARE(result.command, command);
    }
};

QTEST_APPLESS_MAIN(SendLineTest)
#include "send_line_test.moc"
