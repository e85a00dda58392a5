// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/number_text.h"

#include <QLocale>
#include <QTest>

#include <limits>

class NumberTextTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void toKHz_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("kHz");
        QTest::newRow("1384,6") << "1384,6" << true << qint64(1384600);
        QTest::newRow("tenth that binary misses") << "1150,1" << true << qint64(1150100);
        QTest::newRow("sub-kHz dropped") << "1384,5678" << true << qint64(1384567);
        QTest::newRow("negative toward zero") << "-9750,0005" << true << qint64(-9750000);
        QTest::newRow("whole") << "950" << true << qint64(950000);
        QTest::newRow("leading comma") << ",5" << true << qint64(500);
        QTest::newRow("trailing comma") << "12," << true << qint64(12000);
        QTest::newRow("plus and blanks") << " +1,2 " << true << qint64(1200);
        QTest::newRow("exponent") << "1,3846E3" << true << qint64(1384600);
        QTest::newRow("negative exponent") << "13846e-1" << true << qint64(1384600);
        QTest::newRow("huge saturates") << "9e99999" << true << qint64(NumberText::ScaledLimit);
        QTest::newRow("tiny") << "1e-99999" << true << qint64(0);
        QTest::newRow("point is not the separator") << "1384.6" << false << qint64(0);
        QTest::newRow("thousands separator") << "1.384,6" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        QTest::newRow("two commas") << "1,2,3" << false << qint64(0);
        QTest::newRow("bare exponent") << "1e" << false << qint64(0);
    }
    void toKHz()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, kHz);
        const auto v = NumberText::ToScaled(text, 3);
        QCOMPARE(v.has_value(), valid);
        if (valid)
            QCOMPARE(*v, kHz);
        QCOMPARE(NumberText::ToDouble(text).has_value(), valid);
    }

    // Beyond the range of a double: too large saturates, too small is zero.
    void toDoubleOutOfRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("huge") << "9e99999" << std::numeric_limits<double>::max();
        QTest::newRow("huge negative") << "-12e400" << -std::numeric_limits<double>::max();
        QTest::newRow("tiny") << "1e-400" << 0.0;
        QTest::newRow("tiny negative with digits") << "-44444284244e-71488" << 0.0;
        QTest::newRow("tiny with leading zeros") << "0,000e-400" << 0.0;
    }
    void toDoubleOutOfRange()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const std::optional<double> v = NumberText::ToDouble(text);
        QVERIFY(v.has_value());
        QCOMPARE(*v, value);
    }

    // Every tenth of a MHz the editors show comes back as the same kHz.
    void everyTenthIsExact()
    {
        for (qint64 tenths = -200000; tenths <= 200000; ++tenths) {
            const QString shown = NumberText::FromScaled(tenths, 1);
            const auto kHz = NumberText::ToScaled(shown, 3);
            if (!kHz || *kHz != tenths * 100)
                QFAIL(qPrintable(shown));
        }
    }

    void fromScaled_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("kHz down") << qint64(1384567) << 3 << "1384,6";
        QTest::newRow("kHz half up") << qint64(1384550) << 3 << "1384,6";
        QTest::newRow("kHz below half") << qint64(1384549) << 3 << "1384,5";
        QTest::newRow("negative") << qint64(-9750000) << 3 << "-9750,0";
        QTest::newRow("negative half") << qint64(-1450) << 3 << "-1,5";
        QTest::newRow("no negative zero") << qint64(-40) << 3 << "0,0";
        QTest::newRow("whole MHz") << qint64(9750) << 0 << "9750,0";
        QTest::newRow("tenths") << qint64(50) << 1 << "5,0";
        QTest::newRow("no group separator") << qint64(11778000) << 3 << "11778,0";
    }
    void fromScaled()
    {
        QFETCH(qint64, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(NumberText::FromScaled(value, decimals), text);
    }

    void followsTheLocale()
    {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(NumberText::FromScaled(1384567, 3, english), QStringLiteral("1384.6"));
        QCOMPARE(NumberText::ToScaled(QStringLiteral("1384.6"), 3, english), std::optional<std::int64_t>(1384600));
        QCOMPARE(NumberText::ToScaled(QStringLiteral("1384,6"), 3, english), std::nullopt);
        QCOMPARE(NumberText::OneDecimal(7.26, english), QStringLiteral("7.3"));
        QCOMPARE(NumberText::OneDecimal(12345.0), QStringLiteral("12345,0"));
        QCOMPARE(NumberText::OneDecimal(-0.04), QStringLiteral("0,0"));
    }

    // Locales with digits of their own: what a box shows reads back.
    void shownTextReadsBack_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        const QLocale persian(QLocale::Persian, QLocale::Iran);
        const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
        QTest::newRow("Persian") << persian << 1384.6 << QStringLiteral("1384\u066B6");
        QTest::newRow("Persian negative") << persian << -9750.0 << persian.negativeSign() + QStringLiteral("9750\u066B0");
        QTest::newRow("Arabic") << arabic << 22.0 << QStringLiteral("22\u066B0");
        QTest::newRow("Arabic no negative zero") << arabic << -0.04 << QStringLiteral("0\u066B0");
    }
    void shownTextReadsBack()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(NumberText::OneDecimal(value, locale), shown);
        const std::optional<double> back = NumberText::ToDouble(shown, locale);
        QVERIFY(back.has_value());
        QVERIFY(qAbs(*back - value) <= 0.05);
    }

    void toInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "27500" << true << 27500;
        QTest::newRow("blanks") << " 42 " << true << 42;
        QTest::newRow("negative") << "-1" << true << -1;
        QTest::newRow("int max") << "2147483647" << true << 2147483647;
        QTest::newRow("int min") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("too big") << "2147483648" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("decimal") << "1,5" << false << 0;
        QTest::newRow("inner blank") << "1 5" << false << 0;
    }
    void toInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto v = NumberText::ToInt(text);
        QCOMPARE(v.has_value(), valid);
        if (valid)
            QCOMPARE(*v, value);
    }

    void messages()
    {
        QCOMPARE(NumberText::InvalidInteger(QStringLiteral("12a")), QStringLiteral("'12a' is not a valid integer value"));
        QCOMPARE(NumberText::InvalidFloat(QStringLiteral("%1x")), QStringLiteral("'%1x' is not a valid floating point value"));
    }
};

QTEST_APPLESS_MAIN(NumberTextTest)
#include "number_text_test.moc"
