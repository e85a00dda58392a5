// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/det_points_logic.h"

#include <QLocale>
#include <QTest>

namespace {

struct FixedModel : DetectedModelSource {
    int code = ModelUnknown;
    int GetDetectedModel() const override { return code; }
};

using Notice = DetPointsLogic::Notice;
using Field = DetPointsLogic::Field;

// A default profile and the editor on it; the configuration may be changed
// before open() as the configuration editor would.
struct PointsFixture {
    FileLines lines;
    FixedModel model;
    TProfile profile{&lines};
    int modified = 0;
    DetPointsLogic logic{profile, model, [this] { ++modified; }};
    PointsFixture() { profile.SetDefaults(); }
    DetPointsLogic::Notices open() { return logic.FormShow(); }
    PointForm& form() { return logic.Form(); }
    // The user types text into a box and leaves it.
    void type(QString PointForm::*box, const QString& text)
    {
        logic.DisableCheck();  // the focus entered the box
        form().*box = text;
        logic.TypedBoxEdited();
        logic.TypedBoxExit();
    }
};

} // namespace

class DetPointsLogicTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void kuBandFirstIfEntry()
    {
        PointsFixture f;
        QVERIFY(f.open().empty());
        QCOMPARE(f.form().freqMHz, QStringLiteral("1178,0"));
        QCOMPARE(f.form().oscFreq, QStringLiteral("10600,0"));
        QCOMPARE(f.form().freqDLMHz, QStringLiteral("11778,0"));
        QVERIFY(f.form().freqEnabled);
        QVERIFY(!f.form().freqDLEnabled);

        f.form().r22kHz = 1;  // "OFF"
        QCOMPARE(f.logic.R22kHzGroupClick(), std::nullopt);
        QCOMPARE(f.form().oscFreq, QStringLiteral("9750,0"));
        QCOMPARE(f.form().freqDLMHz, QStringLiteral("10928,0"));
        QCOMPARE(f.form().freqMHz, QStringLiteral("1178,0"));
    }

    void cBand()
    {
        PointsFixture f;
        f.profile.SetSatBand(170);
        f.profile.SetOscBandCLNB(5150);
        f.open();
        QCOMPARE(f.form().oscFreq, QStringLiteral("5150,0"));
        QCOMPARE(f.form().freqDLMHz, QStringLiteral("3972,0"));
        f.type(&PointForm::freqMHz, QStringLiteral("1150,0"));
        QCOMPARE(f.form().freqDLMHz, QStringLiteral("4000,0"));
        // The tone does not choose the oscillator in C-band.
        f.form().r22kHz = 1;
        f.logic.R22kHzGroupClick();
        QCOMPARE(f.form().oscFreq, QStringLiteral("5150,0"));

        f.profile.SetFreqOption(1);
        f.open();
        QVERIFY(f.form().freqDLEnabled);
        QVERIFY(!f.form().freqEnabled);
        f.type(&PointForm::freqDLMHz, QStringLiteral("3700"));
        QCOMPARE(f.form().freqMHz, QStringLiteral("1450,0"));
        QVERIFY(f.logic.OKBtnClick().accepted);
        QCOMPARE(f.profile.GetPointFreq(0), 1450000u);
    }

    void kuBandDownlinkEntry()
    {
        PointsFixture f;
        f.profile.SetFreqOption(1);
        f.profile.SetPointR22kHz(0, 0);
        f.open();
        QCOMPARE(f.form().oscFreq, QStringLiteral("9750,0"));
        f.type(&PointForm::freqDLMHz, QStringLiteral("11000"));
        QCOMPARE(f.form().freqMHz, QStringLiteral("1250,0"));

        f.type(&PointForm::freqDLMHz, QString());
        QCOMPARE(f.form().freqDLMHz, QStringLiteral("0"));
        QCOMPARE(f.form().freqMHz, QStringLiteral("-9750,0"));
        // A negative number is a number: kept as typed, refused by the check.
        f.type(&PointForm::freqDLMHz, QStringLiteral("-5"));
        QCOMPARE(f.form().freqDLMHz, QStringLiteral("-5"));
        QCOMPARE(f.form().freqMHz, QStringLiteral("-9755,0"));

        const auto notices = f.logic.CheckEntorn();
        QCOMPARE(notices.size(), size_t(1));
        QCOMPARE(notices[0].kind, Notice::RangeError);
        QCOMPARE(notices[0].focus, Field::FreqDLMHz);
        QVERIFY(f.logic.RangeError());
        QVERIFY(f.form().selectorLocked);
    }

    void tenthsPassThrough_data()
    {
        QTest::addColumn<int>("freqOption");
        QTest::addColumn<int>("satBand");
        QTest::newRow("first IF, Ku") << 0 << 0;
        QTest::newRow("downlink, Ku") << 1 << 0;
        QTest::newRow("downlink, C") << 1 << 170;
    }
    // A stored frequency shows to its last kHz and goes back unchanged: a box
    // rounded to the tenth ("1384,6") stored 1384600 at OK and moved the
    // point by 33 kHz that nobody typed.
    void tenthsPassThrough()
    {
        QFETCH(int, freqOption);
        QFETCH(int, satBand);
        PointsFixture f;
        f.profile.SetFreqOption(std::uint8_t(freqOption));
        f.profile.SetSatBand(std::uint8_t(satBand));
        f.profile.SetPointFreq(0, 1384567);
        f.open();
        QCOMPARE(f.form().freqMHz, QStringLiteral("1384,567"));
        QVERIFY(f.logic.OKBtnClick().accepted);
        QCOMPARE(f.profile.GetPointFreq(0), 1384567u);
        QCOMPARE(f.modified, 1);
    }

    void firstIfBounds_data()
    {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<bool>("passes");
        QTest::newRow("950,0") << "950,0" << true;
        QTest::newRow("2150,0") << "2150,0" << true;
        QTest::newRow("949,9") << "949,9" << false;
        QTest::newRow("2150,1") << "2150,1" << false;
        QTest::newRow("2150,0009 (sub-kHz dropped)") << "2150,0009" << true;
        QTest::newRow("negative") << "-950" << false;
    }
    void firstIfBounds()
    {
        QFETCH(QString, freq);
        QFETCH(bool, passes);
        PointsFixture f;
        f.open();
        f.form().freqMHz = freq;
        const auto notices = f.logic.CheckEntorn();
        QCOMPARE(notices.empty(), passes);
        QCOMPARE(f.form().selectorLocked, !passes);
        if (!passes) {
            QCOMPARE(notices[0].kind, Notice::RangeError);
            QCOMPARE(notices[0].focus, Field::FreqMHz);
        }
    }

    void symbolRateLimits_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("dvb");
        QTest::addColumn<int>("constel");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("passes");
        QTest::newRow("12 S2 8PSK 30000") << 12 << 1 << 1 << "30000" << true;
        QTest::newRow("12 S2 8PSK 30001") << 12 << 1 << 1 << "30001" << false;
        QTest::newRow("12 S2 QPSK 33000") << 12 << 1 << 0 << "33000" << true;
        QTest::newRow("12 S2 QPSK 33001") << 12 << 1 << 0 << "33001" << false;
        QTest::newRow("12 S 45000") << 12 << 0 << 0 << "45000" << true;
        QTest::newRow("12 S 45001") << 12 << 0 << 0 << "45001" << false;
        QTest::newRow("12 S 1999") << 12 << 0 << 0 << "1999" << false;
        QTest::newRow("12 S 2000") << 12 << 0 << 0 << "2000" << true;
        QTest::newRow("12 S -1") << 12 << 0 << 0 << "-1" << false;
        QTest::newRow("12 DSS 20000") << 12 << 2 << 0 << "20000" << true;
        QTest::newRow("12 DSS 19999") << 12 << 2 << 0 << "19999" << false;
        QTest::newRow("14 S 45000") << 14 << 0 << 0 << "45000" << true;
        QTest::newRow("14 S2 QPSK 45000") << 14 << 1 << 0 << "45000" << true;
        QTest::newRow("14 S2 8PSK 45000") << 14 << 1 << 1 << "45000" << true;
        QTest::newRow("14 S2 8PSK 45001") << 14 << 1 << 1 << "45001" << false;
        QTest::newRow("14 S 1999") << 14 << 0 << 0 << "1999" << false;
        QTest::newRow("15 S 1") << 15 << 0 << 0 << "1" << true;
        QTest::newRow("15 S2 8PSK 65535") << 15 << 1 << 1 << "65535" << true;
        QTest::newRow("15 S 65536 (beyond 16 bits)") << 15 << 0 << 0 << "65536" << false;
        QTest::newRow("15 S 99999") << 15 << 0 << 0 << "99999" << false;
        QTest::newRow("15 S -1") << 15 << 0 << 0 << "-1" << false;
    }
    void symbolRateLimits()
    {
        QFETCH(int, model);
        QFETCH(int, dvb);
        QFETCH(int, constel);
        QFETCH(QString, rate);
        QFETCH(bool, passes);
        PointsFixture f;
        f.model.code = model;
        f.open();
        f.form().dvb = dvb;
        f.form().constel = constel;
        f.form().symRate = rate;
        const auto notices = f.logic.CheckEntorn();
        QCOMPARE(notices.empty(), passes);
        if (!passes) {
            QCOMPARE(notices.size(), size_t(1));
            QCOMPARE(notices[0].focus, Field::SymRate);
        }
        // A rejected rate never reaches the profile through OK.
        const auto result = f.logic.OKBtnClick();
        QCOMPARE(result.accepted, passes);
        if (passes)
            QCOMPARE(int(f.profile.GetPointSymRate(0)), rate.toInt());
        else
            QCOMPARE(int(f.profile.GetPointSymRate(0)), 27500);
    }

    void bothFailuresFrequencyFirst()
    {
        PointsFixture f;
        f.model.code = 12;
        f.open();
        f.form().freqMHz = QStringLiteral("100");
        f.form().symRate = QStringLiteral("100");
        const auto notices = f.logic.CheckEntorn();
        QCOMPARE(notices.size(), size_t(2));
        QCOMPARE(notices[0].focus, Field::FreqMHz);
        QCOMPARE(notices[1].focus, Field::SymRate);
    }

    void codeRateLists()
    {
        PointsFixture f;
        f.open();
        QCOMPARE(f.form().codeRates, QStringList({"1/2", "2/3", "3/4", "5/6", "7/8"}));
        QCOMPARE(f.form().CodeRateText(), QStringLiteral("3/4"));
        QVERIFY(!f.form().constEnabled);

        f.form().dvb = 1;
        f.logic.DVBChange(true);
        QCOMPARE(f.form().constel, 1);
        QVERIFY(f.form().constEnabled);
        QCOMPARE(f.form().codeRates, QStringList({"3/5", "2/3", "3/4", "5/6", "8/9", "9/10"}));
        QCOMPARE(f.form().CodeRateText(), QStringLiteral("2/3"));

        f.form().constel = 0;
        f.logic.ConstChange();
        QCOMPARE(f.form().codeRates,
                 QStringList({"1/4", "1/3", "2/5", "1/2", "3/5", "2/3", "3/4", "4/5", "5/6", "8/9", "9/10"}));
        QCOMPARE(f.form().CodeRateText(), QStringLiteral("3/4"));

        f.form().constel = 1;
        f.logic.ConstChange();
        QCOMPARE(f.form().CodeRateText(), QStringLiteral("2/3"));

        f.form().dvb = 2;
        f.logic.DVBChange(true);
        QCOMPARE(f.form().codeRates, QStringList({"1/2", "2/3", "6/7"}));
        QCOMPARE(f.form().CodeRateText(), QStringLiteral("6/7"));
        QCOMPARE(f.form().constel, 0);
        QVERIFY(!f.form().constEnabled);
        QCOMPARE(f.form().symRate, QStringLiteral("20000"));
        QVERIFY(!f.form().symRateEnabled);

        f.form().dvb = 0;
        f.logic.DVBChange(true);
        QCOMPARE(f.form().CodeRateText(), QStringLiteral("3/4"));
        QVERIFY(f.form().symRateEnabled);
        QCOMPARE(f.form().symRate, QStringLiteral("20000"));
        // Changing the standard does not lock the selector.
        QVERIFY(!f.form().selectorLocked);
    }

    void loadFallbacks_data()
    {
        QTest::addColumn<int>("dvb");
        QTest::addColumn<int>("constel");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("shownDvb");
        QTest::addColumn<int>("shownConst");
        QTest::addColumn<QString>("shownCode");
        QTest::addColumn<int>("storedDvb");
        QTest::addColumn<int>("storedConst");
        QTest::addColumn<int>("storedCode");
        QTest::newRow("DVB-S 4/5") << 0 << 1 << 3 << 0 << 0 << "3/4" << 0 << 1 << 2;
        QTest::newRow("DVB-S with 8PSK") << 0 << 3 << 6 << 0 << 0 << "7/8" << 0 << 1 << 6;
        QTest::newRow("S2 8PSK 1/2") << 1 << 3 << 0 << 1 << 1 << "3/4" << 1 << 3 << 2;
        QTest::newRow("S2 8PSK 9/10") << 1 << 3 << 12 << 1 << 1 << "9/10" << 1 << 3 << 12;
        QTest::newRow("S2 QPSK 1/4") << 1 << 1 << 7 << 1 << 0 << "1/4" << 1 << 1 << 7;
        QTest::newRow("S2 odd constellation") << 1 << 2 << 8 << 1 << 0 << "1/3" << 1 << 1 << 8;
        QTest::newRow("DSS 3/4") << 2 << 1 << 2 << 2 << 0 << "6/7" << 2 << 1 << 5;
        QTest::newRow("unknown standard") << 9 << 1 << 1 << 0 << 0 << "2/3" << 0 << 1 << 1;
        QTest::newRow("code beyond table") << 0 << 1 << 200 << 0 << 0 << "3/4" << 0 << 1 << 2;
    }
    void loadFallbacks()
    {
        QFETCH(int, dvb);
        QFETCH(int, constel);
        QFETCH(int, code);
        PointsFixture f;
        f.profile.SetPointDVB(0, std::uint8_t(dvb));
        f.profile.SetPointConst(0, std::uint8_t(constel));
        f.profile.SetPointCodeRate(0, std::uint8_t(code));
        f.profile.SetPointSymRate(0, 20000);
        f.open();
        QTEST(f.form().dvb, "shownDvb");
        QTEST(f.form().constel, "shownConst");
        QTEST(f.form().CodeRateText(), "shownCode");
        QVERIFY(f.logic.OKBtnClick().accepted);
        QTEST(int(f.profile.GetPointDVB(0)), "storedDvb");
        QTEST(int(f.profile.GetPointConst(0)), "storedConst");
        QTEST(int(f.profile.GetPointCodeRate(0)), "storedCode");
    }

    void dssFixesSymbolRate()
    {
        PointsFixture f;
        f.profile.SetPointDVB(0, 2);
        f.profile.SetPointSymRate(0, 27500);
        f.open();
        QCOMPARE(f.form().symRate, QStringLiteral("20000"));
        QVERIFY(!f.form().symRateEnabled);
        QVERIFY(f.logic.OKBtnClick().accepted);
        QCOMPARE(int(f.profile.GetPointSymRate(0)), 20000);
    }

    void indexLock()
    {
        PointsFixture f;
        f.open();
        QVERIFY(!f.form().selectorLocked);

        // Touching a frequency locks until a check passes.
        f.type(&PointForm::freqMHz, QStringLiteral("1200"));
        QVERIFY(f.form().selectorLocked);
        QVERIFY(f.logic.UpDown1Click(+1).empty());
        QCOMPARE(f.form().position, 1);
        QCOMPARE(f.logic.CurrentIndex(), 0);
        QVERIFY(f.logic.CheckEntorn().empty());
        QVERIFY(!f.form().selectorLocked);

        // The symbol rate box locks as well; a voltage or name change does not.
        f.logic.DisableCheck();
        QVERIFY(f.form().selectorLocked);
        f.logic.CheckEntorn();
        f.form().vlnb = 1;
        f.form().name = QStringLiteral("X");
        f.form().specInv = true;
        QVERIFY(!f.form().selectorLocked);

        // Moving stores the point left and wraps 16 -> 1.
        QVERIFY(f.logic.UpDown1Click(+1).empty());
        QCOMPARE(f.form().position, 2);
        QCOMPARE(f.profile.GetPointFreq(0), 1200000u);
        QCOMPARE(int(f.profile.GetPointVLNB(0)), 2);
        QCOMPARE(f.profile.GetPointName(0), QByteArray("X       "));
        QCOMPARE(f.form().freqMHz, QStringLiteral("1158,5"));
        for (int i = 0; i < 14; ++i)
            f.logic.UpDown1Click(+1);
        QCOMPARE(f.form().position, 16);
        f.logic.UpDown1Click(+1);
        QCOMPARE(f.form().position, 1);
        f.logic.UpDown1Click(-1);
        QCOMPARE(f.form().position, 16);
        QCOMPARE(f.form().name, QStringLiteral("TPOINT16"));
    }

    void openingOutOfRangeStaysLocked()
    {
        PointsFixture f;
        f.profile.SetPointFreq(0, 800000);
        const auto notices = f.open();
        QCOMPARE(notices.size(), size_t(1));
        QCOMPARE(notices[0].kind, Notice::RangeError);
        QVERIFY(f.form().selectorLocked);
        f.logic.UpDown1Click(+1);
        QCOMPARE(f.form().position, 1);
        f.form().freqMHz = QStringLiteral("1000");
        QVERIFY(f.logic.CheckEntorn().empty());
        QVERIFY(!f.form().selectorLocked);
    }

    void badTexts()
    {
        PointsFixture f;
        f.open();
        const DetPoint before = f.profile.Point(0);
        f.logic.DisableCheck();
        f.form().freqMHz = QStringLiteral("12a");
        QCOMPARE(f.logic.R22kHzGroupClick(), std::optional<QString>("'12a' is not a valid floating point value"));
        auto notices = f.logic.CheckEntorn();
        QCOMPARE(notices.size(), size_t(1));
        QCOMPARE(notices[0].kind, Notice::ConversionError);
        QVERIFY(f.form().selectorLocked);

        f.form().freqMHz = QStringLiteral("1200");
        f.form().symRate = QStringLiteral("2x");
        const auto result = f.logic.OKBtnClick();
        QVERIFY(!result.accepted);
        QCOMPARE(result.notices.size(), size_t(1));
        QCOMPARE(result.notices[0].message, QStringLiteral("'2x' is not a valid integer value"));
        QVERIFY(f.profile.Point(0) == before);
        QCOMPARE(f.modified, 0);
    }

    void okOutOfRangeStoresNothing()
    {
        PointsFixture f;
        f.open();
        const DetPoint before = f.profile.Point(0);
        f.form().freqMHz = QStringLiteral("3000");
        f.form().name = QStringLiteral("NEW");
        const auto result = f.logic.OKBtnClick();
        QVERIFY(!result.accepted);
        QCOMPARE(result.notices.size(), size_t(1));
        QVERIFY(f.profile.Point(0) == before);
        QCOMPARE(f.modified, 0);
    }

    void nameAndCancelAfterMoving()
    {
        PointsFixture f;
        f.open();
        f.logic.UpDown1Click(+1);
        f.logic.UpDown1Click(+1);
        QCOMPARE(f.form().position, 3);
        f.form().name = QStringLiteral("SAT1");
        f.logic.UpDown1Click(+1);
        QCOMPARE(f.profile.GetPointName(2), QByteArray("SAT1    "));
        f.form().name = QStringLiteral("ABCDEFGHIJ");
        QVERIFY(f.logic.OKBtnClick().accepted);
        QCOMPARE(f.profile.GetPointName(3), QByteArray("ABCDEFGH"));

        const auto before = f.profile;
        f.open();
        f.logic.UpDown1Click(+1);
        f.logic.UpDown1Click(+1);
        f.form().name = QStringLiteral("CHANGED");
        f.logic.UpDown1Click(+1);
        QCOMPARE(f.profile.GetPointName(2), QByteArray("CHANGED "));
        f.logic.CancelBtnClick();
        for (int k = 0; k < PointCount; ++k)
            QVERIFY(f.profile.Point(k) == before.Point(k));
        QCOMPARE(f.modified, 1);
    }
};

QTEST_APPLESS_MAIN(DetPointsLogicTest)
#include "det_points_logic_test.moc"
