// SPDX-License-Identifier: GPL-3.0-or-later
// The one way numbers are written for the user.

#include "profile/number_format.h"

#include <QtTest>

class NumberFormatTest : public QObject {
    Q_OBJECT

private slots:
    void decimals_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("minDecimals");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        QTest::newRow("kHz to the kHz") << qint64(1178001) << 3 << 1 << "1178,001" << "1178.001";
        QTest::newRow("whole MHz keeps one decimal") << qint64(1178000) << 3 << 1 << "1178,0" << "1178.0";
        QTest::newRow("tenths of MHz") << qint64(1384600) << 3 << 1 << "1384,6" << "1384.6";
        QTest::newRow("ten kHz") << qint64(1384560) << 3 << 1 << "1384,56" << "1384.56";
        QTest::newRow("no thousands separator") << qint64(10600) << 0 << 0 << "10600" << "10600";
        QTest::newRow("whole with one decimal") << qint64(10600) << 0 << 1 << "10600" << "10600";
        QTest::newRow("fixed three") << qint64(1178000) << 3 << 3 << "1178,000" << "1178.000";
        QTest::newRow("below one") << qint64(5) << 1 << 1 << "0,5" << "0.5";
        QTest::newRow("zero") << qint64(0) << 1 << 1 << "0,0" << "0.0";
        QTest::newRow("negative") << qint64(-9755000) << 3 << 1 << "-9755,0" << "-9755.0";
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << 6 << 1 << "-9223372036854,775808"
                                  << "-9223372036854.775808";
    }
    void decimals()
    {
        QFETCH(qint64, value);
        QFETCH(int, decimals);
        QFETCH(int, minDecimals);
        QFETCH(QString, german);
        QFETCH(QString, english);
        QCOMPARE(LocaleDecimal(value, decimals, minDecimals, QLocale(QLocale::German, QLocale::Germany)), german);
        QCOMPARE(LocaleDecimal(value, decimals, minDecimals, QLocale(QLocale::English, QLocale::UnitedStates)), english);
    }

    void theDefaultLocaleIsTheUsers()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = LocaleDecimal(51, 1);
        QLocale::setDefault(before);
        QCOMPARE(german, QStringLiteral("5,1"));
    }
};

QTEST_APPLESS_MAIN(NumberFormatTest)
#include "number_format_test.moc"
