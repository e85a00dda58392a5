// SPDX-License-Identifier: GPL-3.0-or-later
// File names as bytes: every byte string comes back exactly, UTF-8 reads as text.

#include "base/file_name.h"

#include <QTest>

class FileNameTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("dish.pro") << true << QStringLiteral("dish.pro");
        QTest::newRow("utf-8 e acute") << QByteArray("\xC3\xA9t\xC3\xA9.pro") << true << QStringLiteral("\u00E9t\u00E9.pro");
        QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x93\xA1.pro") << true << QStringLiteral("\U0001F4E1.pro");
        QTest::newRow("latin-1 e acute") << QByteArray("recv_\xE9.pro") << false << QStringLiteral("recv_\\xE9.pro");
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF" "b") << false << QStringLiteral("a\\xC0\\xAFb");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false << QStringLiteral("\\xED\\xA0\\x80");
        QTest::newRow("cut sequence") << QByteArray("x\xE2\x82") << false << QStringLiteral("x\\xE2\\x82");
        QTest::newRow("lone continuation") << QByteArray("\x80\xBF") << false << QStringLiteral("\\x80\\xBF");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << QStringLiteral("\\xF4\\x90\\x80\\x80");
        QTest::newRow("raw byte after a four-byte character")
            << QByteArray("\xF0\x9F\x93\xA1\xFF") << false << QStringLiteral("\U0001F4E1\\xFF");
        QTest::newRow("control character") << QByteArray("a\x1B[2J") << true << QStringLiteral("a\\x1B[2J");
    }

    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(QString, shown);
        const QString name = FileNameFromBytes(bytes);
        QCOMPARE(FileNameBytes(name), bytes);
        QCOMPARE(HasRawBytes(name), !utf8);
        if (utf8)
            QCOMPARE(name, QString::fromUtf8(bytes));
        QCOMPARE(ShownFileName(name), shown);
    }
};

QTEST_APPLESS_MAIN(FileNameTest)
#include "file_name_test.moc"
