// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/cfg_editor_logic.h"

#include <QLocale>
#include <QTest>

// A profile at its defaults with a counter for MarkModified.
struct CfgFixture {
    FileLines lines;
    TProfile profile{&lines};
    int modified = 0;
    CfgEditorLogic logic{profile, [this] { ++modified; }};
    CfgFixture()
    {
        profile.SetDefaults();
        logic.FormShow();
    }
};

class CfgEditorLogicTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void opensDefaultRecord()
    {
        CfgFixture f;
        const CfgForm& form = f.logic.Form();
        QCOMPARE(form.pointIndex, 1);
        QCOMPARE(form.lastIndex, 2);
        QCOMPARE(CfgEditorLogic::VlnbItems().at(form.vlnb), QStringLiteral("13 V (V/R)"));
        QCOMPARE(CfgEditorLogic::R22kHzItems().at(form.r22kHz), QStringLiteral("ON"));
        QCOMPARE(form.minDetLev, QStringLiteral("10"));
        QCOMPARE(form.snrHiQ, QStringLiteral("5,0"));
        QCOMPARE(CfgEditorLogic::LnbTaskItems().at(form.lnbTask), QStringLiteral("LNB ON"));
        QCOMPARE(form.oscLow, QStringLiteral("9750,0"));
        QCOMPARE(form.oscHigh, QStringLiteral("10600,0"));
        QCOMPARE(CfgEditorLogic::FreqOptionItems().at(form.freqOption), QStringLiteral("First IF (Tuning First IF Freq)"));
        QCOMPARE(CfgEditorLogic::UnitsItems().at(form.units), QStringLiteral("dBuV"));
        QCOMPARE(CfgEditorLogic::SoundItems().at(form.sound), QStringLiteral("Enabled"));
        QCOMPARE(form.contrast, 3);
        QCOMPARE(CfgEditorLogic::ShowBerItems().at(form.showBer), QStringLiteral("CBER (with Bar)"));
        QCOMPARE(CfgEditorLogic::ShowBer2Items().at(form.showBer2), QStringLiteral("CBER (with Bar)"));
        QCOMPARE(CfgEditorLogic::SatBandItems().at(form.satBand), QStringLiteral("Ku-Band"));
        QVERIFY(!f.logic.OscBandCEnabled());
        QVERIFY(f.logic.OscLowHighEnabled());
        QCOMPARE(form.oscBandC, QStringLiteral("5150,0"));
    }

    void opensUnusualCodes_data()
    {
        QTest::addColumn<int>("showBer");
        QTest::addColumn<int>("dvbsItem");
        QTest::addColumn<int>("dvbs2Item");
        QTest::newRow("default 5") << 5 << 0 << 0;
        QTest::newRow("14") << 14 << 1 << 2;
        QTest::newRow("zero bits") << 0 << 0 << 0;
        QTest::newRow("both 3") << 15 << 2 << 2;
        QTest::newRow("high bits ignored") << 0xFA << 1 << 1;
    }
    void opensUnusualCodes()
    {
        QFETCH(int, showBer);
        QFETCH(int, dvbsItem);
        QFETCH(int, dvbs2Item);
        ConfigRecord r;
        r.ShowBER = std::uint8_t(showBer);
        r.VLNB = 7;
        r.Units = 9;
        r.Sound = 9;
        r.SatBand = 0x55;
        const CfgForm form = CfgEditorLogic::FormFromRecord(r);
        QCOMPARE(form.showBer, dvbsItem);
        QCOMPARE(form.showBer2, dvbs2Item);
        QCOMPARE(form.vlnb, 1);
        QCOMPARE(form.units, 0);
        QCOMPARE(form.sound, 1);
        QCOMPARE(form.satBand, 1);
    }

    void rangeRules_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        using B = CfgEditorLogic::Box;
        QTest::newRow("MinDetLev below") << int(B::MinDetLev) << "5" << "10" << 10;
        QTest::newRow("MinDetLev above") << int(B::MinDetLev) << "6000" << "5100" << 5100;
        QTest::newRow("MinDetLev inside") << int(B::MinDetLev) << "250" << "250" << 250;
        QTest::newRow("MinDetLev beyond 16 bits") << int(B::MinDetLev) << "70000" << "5100" << 5100;
        QTest::newRow("MinDetLev negative") << int(B::MinDetLev) << "-3" << "10" << 10;
        QTest::newRow("SNR below") << int(B::SNRHiQ) << "0,5" << "1,0" << 10;
        QTest::newRow("SNR above") << int(B::SNRHiQ) << "20" << "13,5" << 135;
        QTest::newRow("SNR rounded") << int(B::SNRHiQ) << "7,26" << "7,3" << 73;
        QTest::newRow("SNR whole") << int(B::SNRHiQ) << "8" << "8,0" << 80;
        QTest::newRow("SNR blanks") << int(B::SNRHiQ) << " 7,3 " << "7,3" << 73;
        QTest::newRow("Low below") << int(B::OscLowLNB) << "5000" << "6000,0" << 6000;
        QTest::newRow("Low fraction") << int(B::OscLowLNB) << "9750,7" << "9750,7" << 9750;
        QTest::newRow("High above") << int(B::OscHighLNB) << "99999" << "15000,0" << 15000;
        QTest::newRow("High exponent") << int(B::OscHighLNB) << "1,06E4" << "10600,0" << 10600;
        QTest::newRow("C below") << int(B::OscBandCLNB) << "100" << "250,0" << 250;
        QTest::newRow("C inside") << int(B::OscBandCLNB) << "5150" << "5150,0" << 5150;
    }
    void rangeRules()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        const auto b = CfgEditorLogic::Box(box);
        auto storedValue = [b](const TProfile& p) -> int {
            switch (b) {
            case CfgEditorLogic::Box::MinDetLev: return p.GetMinDetLev();
            case CfgEditorLogic::Box::SNRHiQ: return p.GetSNRHiQ();
            case CfgEditorLogic::Box::OscLowLNB: return p.GetOscLowLNB();
            case CfgEditorLogic::Box::OscHighLNB: return p.GetOscHighLNB();
            case CfgEditorLogic::Box::OscBandCLNB: return p.GetOscBandCLNB();
            }
            return -1;
        };
        auto textOf = [b](CfgForm& form) -> QString& { return CfgEditorLogic::BoxText(form, b); };

        // Leaving the box, then OK.
        {
            CfgFixture f;
            textOf(f.logic.Form()) = typed;
            QCOMPARE(f.logic.BoxExit(b), std::nullopt);
            QCOMPARE(textOf(f.logic.Form()), shown);
            QVERIFY(f.logic.OKBtnClick().accepted);
            QCOMPARE(storedValue(f.profile), stored);
        }
        // OK straight from the box (Enter): the same rule applies.
        {
            CfgFixture f;
            textOf(f.logic.Form()) = typed;
            QVERIFY(f.logic.OKBtnClick().accepted);
            QCOMPARE(storedValue(f.profile), stored);
            QCOMPARE(f.modified, 1);
        }
    }

    void badTextKeepsRecord_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        using B = CfgEditorLogic::Box;
        QTest::newRow("letters") << int(B::MinDetLev) << "12a" << "'12a' is not a valid integer value";
        QTest::newRow("empty") << int(B::MinDetLev) << "" << "'' is not a valid integer value";
        QTest::newRow("decimal in whole box") << int(B::MinDetLev) << "12,5" << "'12,5' is not a valid integer value";
        QTest::newRow("beyond 32 bits") << int(B::MinDetLev) << "99999999999" << "'99999999999' is not a valid integer value";
        QTest::newRow("point in comma locale") << int(B::SNRHiQ) << "7.5" << "'7.5' is not a valid floating point value";
        QTest::newRow("empty decimal") << int(B::OscHighLNB) << "" << "'' is not a valid floating point value";
        QTest::newRow("last box") << int(B::OscBandCLNB) << "x" << "'x' is not a valid floating point value";
    }
    void badTextKeepsRecord()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        CfgFixture f;
        const ConfigRecord before = f.profile.Config();
        CfgForm& form = f.logic.Form();
        // Every other control changed, so a partial write would show.
        form.pointIndex = 5;
        form.lastIndex = 9;
        form.vlnb = 1;
        form.satBand = 0;
        form.contrast = 12;
        QString& text = CfgEditorLogic::BoxText(form, CfgEditorLogic::Box(box));
        text = typed;
        QCOMPARE(f.logic.BoxExit(CfgEditorLogic::Box(box)), std::optional<QString>(message));
        QCOMPARE(text, typed);

        int notices = 0;
        const auto result = f.logic.OKBtnClick([&] { ++notices; });
        QVERIFY(!result.accepted);
        QCOMPARE(result.error, message);
        QCOMPARE(notices, 0);
        QCOMPARE(f.modified, 0);
        QVERIFY(f.profile.Config() == before);
    }

    void indexesAndSelectors()
    {
        CfgFixture f;
        f.logic.Form().pointIndex = 9;
        f.logic.Form().lastIndex = 4;
        QVERIFY(f.logic.OKBtnClick().accepted);
        QCOMPARE(int(f.profile.GetPointIndex()), 3);
        QCOMPARE(int(f.profile.GetLastIndex()), 3);

        QCOMPARE(CfgEditorLogic::UpDownStep(16, +1), 1);
        QCOMPARE(CfgEditorLogic::UpDownStep(1, -1), 16);
        QCOMPARE(CfgEditorLogic::UpDownStep(7, +1), 8);
    }

    void lists_data()
    {
        QTest::addColumn<int>("ber");
        QTest::addColumn<int>("ber2");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("sound");
        QTest::addColumn<int>("showBER");
        QTest::addColumn<int>("storedUnits");
        QTest::addColumn<int>("storedSound");
        QTest::newRow("VBER + Both") << 1 << 2 << 2 << 0 << 14 << 2 << 0;
        QTest::newRow("CBER + CBER") << 0 << 0 << 0 << 2 << 5 << 0 << 2;
        QTest::newRow("typed texts") << -1 << -1 << -1 << -1 << 0 << 1 << 1;
        QTest::newRow("only DVB-S2 chosen") << -1 << 1 << 1 << 1 << 8 << 1 << 1;
    }
    void lists()
    {
        QFETCH(int, ber);
        QFETCH(int, ber2);
        QFETCH(int, units);
        QFETCH(int, sound);
        CfgFixture f;
        f.logic.Form().showBer = ber;
        f.logic.Form().showBer2 = ber2;
        f.logic.Form().units = units;
        f.logic.Form().sound = sound;
        QVERIFY(f.logic.OKBtnClick().accepted);
        QTEST(int(f.profile.GetShowBER()), "showBER");
        QTEST(int(f.profile.GetUnits()), "storedUnits");
        QTEST(int(f.profile.GetSound()), "storedSound");
    }

    void cBandNoticeAtEveryOk()
    {
        CfgFixture f;
        int notices = 0;
        auto notice = [&] {
            ++notices;
            // The notice comes before the C-band oscillator is written.
            QCOMPARE(int(f.profile.GetSatBand()), 170);
        };
        f.logic.Form().satBand = 0;
        QVERIFY(!f.logic.OscLowHighEnabled());
        QVERIFY(f.logic.OscBandCEnabled());
        f.logic.Form().oscBandC = QStringLiteral("5750");
        auto result = f.logic.OKBtnClick(notice);
        QVERIFY(result.accepted);
        QVERIFY(result.cBandNotice);
        QCOMPARE(notices, 1);
        QCOMPARE(int(f.profile.GetSatBand()), 170);
        QCOMPARE(int(f.profile.GetOscBandCLNB()), 5750);

        // Next opening: still C-band, the notice comes again.
        f.logic.FormShow();
        QCOMPARE(f.logic.Form().satBand, 0);
        QVERIFY(f.logic.OKBtnClick(notice).accepted);
        QCOMPARE(notices, 2);

        f.logic.FormShow();
        f.logic.Form().satBand = 1;
        result = f.logic.OKBtnClick(notice);
        QVERIFY(!result.cBandNotice);
        QCOMPARE(notices, 2);
        QCOMPARE(int(f.profile.GetSatBand()), 0);
        QCOMPARE(f.modified, 3);
    }

    void okKeepsReservedAndMarksUnchanged()
    {
        CfgFixture f;
        const QByteArray before = f.profile.EncodeConfigLine();
        QVERIFY(f.logic.OKBtnClick().accepted);
        QCOMPARE(f.profile.EncodeConfigLine(), before);
        QCOMPARE(f.modified, 1);
    }

    void cancelRestoresByteForByte()
    {
        CfgFixture f;
        // A record off the defaults.
        f.profile.SetSNRHiQ(77);
        f.profile.SetOscLowLNB(9751);
        f.logic.FormShow();
        const QByteArray before = f.profile.EncodeConfigLine();
        const ConfigRecord record = f.profile.Config();

        CfgForm& form = f.logic.Form();
        form.pointIndex = 7; form.lastIndex = 12; form.vlnb = 1; form.r22kHz = 1;
        form.minDetLev = "300"; form.snrHiQ = "9,9"; form.satBand = 0; form.oscBandC = "5750";
        form.oscLow = "9000"; form.oscHigh = "11000"; form.lnbTask = 1; form.freqOption = 1;
        form.units = 2; form.sound = 0; form.showBer = 2; form.showBer2 = 1; form.contrast = 15;
        // Whatever reached the profile meanwhile is undone too.
        f.profile.SetContrastLCD(14);
        f.profile.SetSatBand(170);
        f.logic.CancelBtnClick();
        QCOMPARE(f.profile.EncodeConfigLine(), before);
        QVERIFY(f.profile.Config() == record);
        QCOMPARE(f.modified, 0);
    }
};

QTEST_APPLESS_MAIN(CfgEditorLogicTest)
#include "cfg_editor_logic_test.moc"
