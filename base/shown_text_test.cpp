// SPDX-License-Identifier: GPL-3.0-or-later
// Text from outside shown as the log, a window and a terminal show it.

#include "base/shown_text.h"

#include <QTest>

class ShownTextTest : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
};

void ShownTextTest::rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepTab");
    QTest::addColumn<bool>("keepLineBreak");
    QTest::addColumn<bool>("doubleBackslash");
    QTest::addColumn<QString>("shown");

    const QString raw80 = QString(QChar(char16_t(0xDC80)));
    QTest::newRow("plain") << "TPOINT 01" << false << false << false << "TPOINT 01";
    QTest::newRow("ESC and BEL") << "a\x1b[2Jb\x07" << true << true << false << "a\\x1B[2Jb\\x07";
    QTest::newRow("DEL and C1") << QString::fromLatin1("x\x7f\x85y") << false << false << false << "x\\x7F\\x85y";
    QTest::newRow("Latin-1 letters stay") << QString::fromLatin1("caf\xe9 \xa0") << false << false << false
                                          << QString::fromLatin1("caf\xe9 \xa0");
    QTest::newRow("tab escaped") << "a\tb" << false << false << false << "a\\x09b";
    QTest::newRow("tab kept") << "a\tb" << true << false << false << "a\tb";
    QTest::newRow("line break escaped") << "a\nb\r" << true << false << false << "a\\x0Ab\\x0D";
    QTest::newRow("line break kept, CR not") << "a\nb\r" << false << true << false << "a\nb\\x0D";
    QTest::newRow("raw byte of a name") << "n" + raw80 + ".pro" << false << false << false << "n\\x80.pro";
    QTest::newRow("pair beyond the first plane") << QString::fromUtf8("\xf0\x9f\x93\xa1") << false << false << false
                                                 << QString::fromUtf8("\xf0\x9f\x93\xa1");
    QTest::newRow("backslash as it is") << "C:\\x01\\a" << false << false << false << "C:\\x01\\a";
    QTest::newRow("backslash doubled") << "C:\\x01" << false << false << true << "C:\\\\x01";
}

void ShownTextTest::rule()
{
    QFETCH(QString, text);
    QFETCH(bool, keepTab);
    QFETCH(bool, keepLineBreak);
    QFETCH(bool, doubleBackslash);
    QFETCH(QString, shown);
    ShownTextRule rule;
    rule.keepTab = keepTab;
    rule.keepLineBreak = keepLineBreak;
    rule.doubleBackslash = doubleBackslash;
    QCOMPARE(ShownText(text, rule), shown);
}

QTEST_GUILESS_MAIN(ShownTextTest)
#include "shown_text_test.moc"
