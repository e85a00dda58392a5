// SPDX-License-Identifier: GPL-3.0-or-later
// The field-by-field comparison of two profiles: the name, record and both
// values of every field as a user reads them, and the block names of --only.

#include "profile/profile_diff.h"

#include <QtTest>

#include <functional>
#include <vector>

namespace {

using Change = std::function<void(TProfile&)>;

TProfile defaults()
{
    TProfile p(nullptr);
    p.SetDefaults();
    return p;
}

} // namespace

class ProfileDiffTest : public QObject {
    Q_OBJECT

    std::vector<Change> m_changes;

    void row(const char* name, Change change, const QString& record, const QString& field, const QString& a,
             const QString& b)
    {
        m_changes.push_back(std::move(change));
        QTest::newRow(name) << int(m_changes.size() - 1) << record << field << a << b;
    }

private slots:
    void equalProfiles_haveNoDifference()
    {
        const TProfile a = defaults();
        const TProfile b = defaults();
        QVERIFY(DiffProfiles(a, b).isEmpty());
    }

    // One field changed in the second profile: exactly one difference,
    // named and shown as the editors show it.
    void oneField_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        m_changes.clear();
        row("PointIndex", [](TProfile& p) { p.SetPointIndex(4); }, "configuration", "Initial detection point index", "1", "5");
        row("LastIndex", [](TProfile& p) { p.SetLastIndex(15); }, "configuration", "Last detection point index", "2", "16");
        row("VLNB", [](TProfile& p) { p.SetVLNB(2); }, "configuration", "Detection LNB voltage", "13 V (V/R)", "18 V (H/L)");
        row("VLNB unknown code", [](TProfile& p) { p.SetVLNB(7); }, "configuration", "Detection LNB voltage", "13 V (V/R)", "code 7");
        row("R22kHz", [](TProfile& p) { p.SetR22kHz(0); }, "configuration", "Detect with 22 kHz", "ON", "OFF");
        row("MinDetLev", [](TProfile& p) { p.SetMinDetLev(77); }, "configuration", "Minimum noise level to detect LNB", "10 %", "77 %");
        row("SNRHiQ", [](TProfile& p) { p.SetSNRHiQ(51); }, "configuration", "MER threshold for high quality signal", "5.0 dB", "5.1 dB");
        row("LNBtask", [](TProfile& p) { p.SetLNBtask(0); }, "configuration", "LNB manager", "LNB ON", "LNB OFF");
        row("Sound", [](TProfile& p) { p.SetSound(2); }, "configuration", "Sound Selection", "Enabled", "Only Warnings");
        row("OscLowLNB", [](TProfile& p) { p.SetOscLowLNB(9751); }, "configuration", "LNB Osc Low", "9750.0 MHz", "9751.0 MHz");
        row("OscHighLNB", [](TProfile& p) { p.SetOscHighLNB(10750); }, "configuration", "LNB Osc High", "10600.0 MHz", "10750.0 MHz");
        row("FreqOption", [](TProfile& p) { p.SetFreqOption(1); }, "configuration", "Freq Option", "First IF (Tuning First IF Freq)", "DownLink (Tuning DL Freq)");
        row("Units", [](TProfile& p) { p.SetUnits(2); }, "configuration", "Units Selection", "dBuV", "dBm");
        row("Reserved", [](TProfile& p) { p.ApplyMemoryImage(0x1F00, "000101010A0032000101162668290000FF0305001E14"); }, "configuration", "Reserved", "0", "255");
        row("ContrastLCD", [](TProfile& p) { p.SetContrastLCD(15); }, "configuration", "Display Contrast", "3", "15");
        row("ShowBER DVB-S", [](TProfile& p) { p.SetShowBER(6); }, "configuration", "BER selection DVB-S", "CBER (with Bar)", "VBER (with Bar)");
        row("ShowBER DVB-S2", [](TProfile& p) { p.SetShowBER(13); }, "configuration", "BER selection DVB-S2", "CBER (with Bar)", "Both (CBER+LBER)");
        // 0 and 1 both read CBER: the stored codes tell them apart.
        row("ShowBER alike", [](TProfile& p) { p.SetShowBER(4); }, "configuration", "BER selection DVB-S", "CBER (with Bar) (code 1)", "CBER (with Bar) (code 0)");
        row("ShowBER high bits", [](TProfile& p) { p.SetShowBER(0x15); }, "configuration", "BER selection DVB-S2", "CBER (with Bar) (code 1)", "CBER (with Bar) (code 5)");
        row("SatBand", [](TProfile& p) { p.SetSatBand(0xAA); }, "configuration", "SAT BAND", "Ku-Band", "C-Band");
        row("OscBandCLNB", [](TProfile& p) { p.SetOscBandCLNB(5750); }, "configuration", "LNB Osc (C-Band)", "5150.0 MHz", "5750.0 MHz");
        row("Freq by one kHz", [](TProfile& p) { p.SetPointFreq(2, 1178001); }, "point 3", "Tuning frequency at first IF", "1178.000 MHz", "1178.001 MHz");
        row("point VLNB", [](TProfile& p) { p.SetPointVLNB(0, 2); }, "point 1", "Identify LNB voltage", "13 V (V/R)", "18 V (H/L)");
        row("point R22kHz", [](TProfile& p) { p.SetPointR22kHz(15, 0); }, "point 16", "Identify with 22 kHz", "ON", "OFF");
        row("SymRate", [](TProfile& p) { p.SetPointSymRate(4, 30000); }, "point 5", "Symbol rate", "27500 KS", "30000 KS");
        row("CodeRate", [](TProfile& p) { p.SetPointCodeRate(4, 12); }, "point 5", "Code rate", "3/4", "9/10");
        row("CodeRate unknown", [](TProfile& p) { p.SetPointCodeRate(4, 13); }, "point 5", "Code rate", "3/4", "code 13");
        row("SpecInv", [](TProfile& p) { p.SetPointSpecInv(6, 1); }, "point 7", "Spectral inversion", "off", "on");
        row("Name", [](TProfile& p) { p.SetPointName(7, "SAT1"); }, "point 8", "Name", "\"TPOINT08\"", "\"SAT1    \"");
        row("Name control byte", [](TProfile& p) { p.SetPointName(7, QByteArray("TP\x01OINT\\", 8)); }, "point 8", "Name", "\"TPOINT08\"", "\"TP\\x01OINT\\\\\"");
        row("DVB", [](TProfile& p) { p.SetPointDVB(8, 2); }, "point 9", "DVB-S/S2", "DVB-S", "DSS");
        row("Const", [](TProfile& p) { p.SetPointConst(8, 3); }, "point 9", "Constellation", "QPSK", "8PSK");
        row("message text", [](TProfile& p) { p.SetMessageText(12, "NAT:"); }, "message 12", "Text", "\"NET:\"", "\"NAT:\"");
        row("message Latin-1", [](TProfile& p) { p.SetMessageText(1, "CO: \xC9TOILE\x85"); }, "message 1", "Text", "\"CO: ACME LTD.\"", "\"CO: \u00C9TOILE\\x85\"");
        row("message empty", [](TProfile& p) { p.SetMessageText(51, ""); }, "message 51", "Text", "\"3)SELECT\"", "\"\"");
    }
    void oneField()
    {
        QFETCH(int, change);
        QFETCH(QString, record);
        QFETCH(QString, field);
        QFETCH(QString, a);
        QFETCH(QString, b);
        const TProfile first = defaults();
        TProfile second = defaults();
        m_changes[std::size_t(change)](second);
        const QList<ProfileDifference> diff = DiffProfiles(first, second);
        QCOMPARE(diff.size(), 1);
        QCOMPARE(DifferenceRecordText(diff[0]), record);
        QCOMPARE(diff[0].field, field);
        QCOMPARE(diff[0].a, a);
        QCOMPARE(diff[0].b, b);
        // The other way round, the values change places.
        const QList<ProfileDifference> back = DiffProfiles(second, first);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].a, b);
        QCOMPARE(back[0].b, a);
    }

    // The values read as the editors write them in the user's locale: a
    // decimal comma where the locale has one, no thousands separators.
    void values_inTheUsersLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("snr");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("osc");
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "5,1 dB" << "1178,001 MHz" << "10750,0 MHz";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "5.1 dB" << "1178.001 MHz" << "10750.0 MHz";
        QTest::newRow("ar_EG (Latin digits)") << QLocale(QLocale::Arabic, QLocale::Egypt) << QStringLiteral("5\u066B1 dB")
                                              << QStringLiteral("1178\u066B001 MHz") << QStringLiteral("10750\u066B0 MHz");
    }
    void values_inTheUsersLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, snr);
        QFETCH(QString, freq);
        QFETCH(QString, osc);
        const QLocale before;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        const TProfile first = defaults();
        TProfile second = defaults();
        second.SetSNRHiQ(51);
        second.SetOscHighLNB(10750);
        second.SetPointFreq(2, 1178001);
        const QList<ProfileDifference> diff = DiffProfiles(first, second);
        QStringList seen;
        for (const ProfileDifference& d : diff)
            seen << d.b;
        QVERIFY2(seen.contains(snr), qPrintable(seen.join(QLatin1String(" | "))));
        QVERIFY2(seen.contains(freq), qPrintable(seen.join(QLatin1String(" | "))));
        QVERIFY2(seen.contains(osc), qPrintable(seen.join(QLatin1String(" | "))));
    }

    void differences_comeInProfileOrder_andOnlyForChosenRecords()
    {
        const TProfile a = defaults();
        TProfile b = defaults();
        b.SetMessageText(3, "X");
        b.SetPointConst(1, 3);
        b.SetPointName(1, "AB");
        b.SetPointFreq(1, 1);
        b.SetUnits(1);
        const QList<ProfileDifference> all = DiffProfiles(a, b);
        QStringList seen;
        for (const ProfileDifference& d : all)
            seen << DifferenceRecordText(d) + QLatin1Char('/') + d.field;
        QCOMPARE(seen, (QStringList {"configuration/Units Selection", "point 2/Tuning frequency at first IF",
                                     "point 2/Name", "point 2/Constellation", "message 3/Text"}));

        ProfileRecords some = ProfileRecords::Of(ProfileBlocks::None());
        some.points[1] = true;
        QCOMPARE(DiffProfiles(a, b, some).size(), 3);
        some.points[1] = false;
        some.messages[3] = true;
        QCOMPARE(DiffProfiles(a, b, some).size(), 1);
        QVERIFY(DiffProfiles(a, b, ProfileRecords::Of(ProfileBlocks::None())).isEmpty());
    }

    void line_namesRecordFieldAndBothValues()
    {
        const ProfileDifference d {ProfileBlock::Points, 3, "Tuning frequency at first IF", "Freq", "1178.000 MHz",
                                   "1178.001 MHz"};
        QCOMPARE(DifferenceLine(d, "sent", "read"),
                 QStringLiteral("point 3 \"Tuning frequency at first IF\": sent 1178.000 MHz, read 1178.001 MHz"));
    }

    void fieldList_coversEveryRecordField()
    {
        QCOMPARE(DiffFields(ProfileBlock::Config).size(), 18); // ShowBER is two lists
        QCOMPARE(DiffFields(ProfileBlock::Points).size(), 9);
        QCOMPARE(DiffFields(ProfileBlock::Messages).size(), 1);
        QCOMPARE(QLatin1String(DiffFields(ProfileBlock::Points)[6].key), QLatin1String("Name"));
    }

    void blockList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("one") << "messages" << true << "messages";
        QTest::newRow("two, any order") << "points,config" << true << "config,points";
        QTest::newRow("all") << "config,points,messages" << true << "config,points,messages";
        QTest::newRow("blanks") << " config , points" << true << "config,points";
        QTest::newRow("unknown") << "config,pionts" << false << "";
        QTest::newRow("twice") << "config,config" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("empty entry") << "config," << false << "";
        QTest::newRow("upper case") << "CONFIG" << false << "";
    }
    void blockList()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, canonical);
        QString error;
        const std::optional<ProfileBlocks> blocks = ParseProfileBlocks(text, &error);
        QCOMPARE(blocks.has_value(), valid);
        if (valid)
            QCOMPARE(ProfileBlocksText(*blocks), canonical);
        else
            QVERIFY(!error.isEmpty());
    }
};

QTEST_APPLESS_MAIN(ProfileDiffTest)
#include "profile_diff_test.moc"
