// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/protocol.h"

#include <QTest>

class ProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void modelName_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("star, NAM, blank, name") << QByteArray("*NAM KESTRALIN") << QByteArray("KESTRALIN");
        QTest::newRow("plus") << QByteArray("*NAM KESTRALIN+") << QByteArray("KESTRALIN+");
        QTest::newRow("lower case") << QByteArray("*NAM kestralin+") << QByteArray("KESTRALIN+");
        QTest::newRow("cut to 16") << QByteArray("*NAM ABCDEFGHIJKLMNOPQRST") << QByteArray("ABCDEFGHIJKLMNOP");
        QTest::newRow("ends at a blank") << QByteArray("*NAM QUARTEL-3S rev B") << QByteArray("QUARTEL-3S");
        QTest::newRow("no star: no answer") << QByteArray("NAM KESTRALIN") << QByteArray();
        QTest::newRow("text before the star") << QByteArray("..*NAM ORVAN") << QByteArray("ORVAN");
        QTest::newRow("A and M are optional") << QByteArray("*N  RX-530") << QByteArray("RX-530");
        QTest::newRow("one character skipped, whatever it is") << QByteArray("*XAMBRAMBLEON") << QByteArray("BRAMBLEON");
        QTest::newRow("star alone") << QByteArray("*") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void modelName()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, name);
        QCOMPARE(ModelNameFromReply(reply), name);
    }

    void version_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<float>("number");
        QTest::addColumn<bool>("hasNumber");
        QTest::newRow("3.39") << QByteArray("*VER 3.39") << QByteArray("3.39") << 3.39f << true;
        QTest::newRow("2.10 and a word") << QByteArray("*VER 2.10 beta") << QByteArray("2.10 beta") << 2.1f << true;
        QTest::newRow("whole number") << QByteArray("*VER 4") << QByteArray("4") << 4.0f << true;
        QTest::newRow("point without digits") << QByteArray("V3.x") << QByteArray("3.x") << 3.0f << true;
        QTest::newRow("text cut to 18") << QByteArray("*VER 1.23456789012345678901") << QByteArray("1.2345678901234567")
                                        << 1.23456789f << true;
        QTest::newRow("no digit") << QByteArray("*VER unknown") << QByteArray() << 0.0f << false;
        QTest::newRow("empty") << QByteArray() << QByteArray() << 0.0f << false;
    }

    void version()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, text);
        QFETCH(float, number);
        QFETCH(bool, hasNumber);
        const EquipmentVersion v = VersionFromReply(reply);
        QCOMPARE(v.text, text);
        QCOMPARE(v.number, number);
        QCOMPARE(v.hasNumber, hasNumber);
    }

    void memoryReadCommand_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("configuration") << 0x1F00 << 22 << QByteArray("*?E2P1F00016");
        QTest::newRow("point 15") << 0x092C << 20 << QByteArray("*?E2P092C014");
        QTest::newRow("message 0") << 0x000D << 19 << QByteArray("*?E2P000D013");
    }

    void memoryReadCommand()
    {
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(QByteArray, command);
        QCOMPARE(MemoryReadCommand(static_cast<std::uint16_t>(address), count), command);
    }
};

QTEST_APPLESS_MAIN(ProtocolTest)
#include "protocol_test.moc"
