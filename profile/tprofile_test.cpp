// SPDX-License-Identifier: GPL-3.0-or-later
// The profile model: defaults, setter rules, access levels, backups, the
// model message and the byte-exact data lines of each block.

#include "profile/profile_defaults.h"
#include "profile/tprofile.h"

#include <QtTest>

namespace {

class FixedModel : public DetectedModelSource {
public:
    explicit FixedModel(int code) : m_code(code) {}
    int GetDetectedModel() const override { return m_code; }
    void Set(int code) { m_code = code; }

private:
    int m_code;
};

} // namespace

class TProfileTest : public QObject {
    Q_OBJECT

private slots:
    void construction_leavesFlagsFalse();
    void setDefaults_fillsEveryBlock();
    void defaultMessages_matchTable_data();
    void defaultMessages_matchTable();
    void modelMessage_followsDetectedModel_data();
    void modelMessage_followsDetectedModel();
    void modelMessage_updatedAfterDetection();
    void choiceSetters_data();
    void choiceSetters();
    void pointName_isCutAndPadded_data();
    void pointName_isCutAndPadded();
    void messageText_isCutToMaxLen_data();
    void messageText_isCutToMaxLen();
    void canEditMessage_data();
    void canEditMessage();
    void backups_undoEditorChanges();
    void encoders_defaultLines_data();
    void encoders_defaultLines();
    void encoders_valuesOfEveryWidth();
};

void TProfileTest::construction_leavesFlagsFalse()
{
    FileLines lines;
    TProfile p(&lines);
    QVERIFY(!p.HasConfig());
    QVERIFY(!p.HasPoints());
    QVERIFY(!p.HasMessages());
    QCOMPARE(p.Lines(), &lines);
}

void TProfileTest::setDefaults_fillsEveryBlock()
{
    FileLines lines;
    TProfile p(&lines);
    // Scribble over everything first so that SetDefaults has to restore it.
    for (int k = 0; k < PointCount; ++k)
        p.ApplyMemoryImage(PointsAddress + PointSize * k, QByteArray(40, '7'));
    p.ApplyMemoryImage(ConfigAddress, QByteArray(44, '3'));
    p.SetMessageText(3, "X");
    p.SetDefaults();

    QVERIFY(p.HasConfig());
    QVERIFY(p.HasPoints());
    QVERIFY(p.HasMessages());

    const ConfigRecord& c = p.Config();
    const std::array<unsigned, 17> expected{0, 1, 1, 1, 10, 50, 1, 1, 9750, 10600, 0, 0, 0, 3, 5, 0x00, 5150};
    const std::array<unsigned, 17> actual{c.PointIndex, c.LastIndex, c.VLNB, c.R22kHz, c.MinDetLev, c.SNRHiQ,
                                          c.LNBtask, c.Sound, c.OscLowLNB, c.OscHighLNB, c.FreqOption, c.Units,
                                          c.Reserved, c.ContrastLCD, c.ShowBER, c.SatBand, c.OscBandCLNB};
    for (std::size_t f = 0; f < expected.size(); ++f)
        QCOMPARE(actual[f], expected[f]);

    for (int k = 0; k < PointCount; ++k) {
        QCOMPARE(p.GetPointFreq(k), k == 1 ? 1158500u : 1178000u);
        QCOMPARE(p.GetPointVLNB(k), k == 1 ? 2 : 1);
        QCOMPARE(p.GetPointR22kHz(k), 1);
        QCOMPARE(p.GetPointSymRate(k), 27500);
        QCOMPARE(p.GetPointCodeRate(k), 2);
        QCOMPARE(p.GetPointSpecInv(k), 0);
        QCOMPARE(p.GetPointName(k), QByteArray("TPOINT") + QByteArray::number(k + 1).rightJustified(2, '0'));
        QCOMPARE(p.GetPointDVB(k), 0);
        QCOMPARE(p.GetPointConst(k), 1);
    }
    QCOMPARE(p.GetPointName(15), QByteArray("TPOINT16"));
    QCOMPARE(p.GetMessageText(3), QByteArray("TERVIX"));
}

void TProfileTest::defaultMessages_matchTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("maxLen");
    QTest::addColumn<uint>("level");
    QTest::newRow("0 model") << 0 << QByteArray("KESTRALIN") << 18u << 2u;
    QTest::newRow("1") << 1 << QByteArray("CO: ACME LTD.") << 18u << 0u;
    QTest::newRow("2") << 2 << QByteArray("USER: JOHN SMITH") << 18u << 0u;
    QTest::newRow("5") << 5 << QByteArray("SATELLITE ANALYSER") << 18u << 1u;
    QTest::newRow("12") << 12 << QByteArray("NET:") << 4u << 1u;
    QTest::newRow("25 same text as 10") << 25 << QByteArray("LNB NOT DETECTED") << 21u << 1u;
    QTest::newRow("34") << 34 << QByteArray("MPEG-2 NOT DETECTED") << 21u << 1u;
    QTest::newRow("41 not padded") << 41 << QByteArray("SETUP") << 10u << 1u;
    QTest::newRow("46") << 46 << QByteArray("CONFIRM & EXIT") << 15u << 1u;
    QTest::newRow("48") << 48 << QByteArray("RESERVED") << 17u << 1u;
    QTest::newRow("51") << 51 << QByteArray("3)SELECT") << 10u << 1u;
}

void TProfileTest::defaultMessages_matchTable()
{
    QFETCH(int, index);
    QFETCH(QByteArray, text);
    QFETCH(uint, maxLen);
    QFETCH(uint, level);
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    QCOMPARE(p.GetMessageText(index), text);
    QCOMPARE(p.GetMessageMaxLen(index), maxLen);
    QCOMPARE(p.GetMessageRequiredLevel(index), level);
    // The year notice fills its field exactly.
    QCOMPARE(p.GetMessageText(6).size(), 7);
    QCOMPARE(p.GetMessageMaxLen(6), 7u);
    for (int i = 0; i < MessageCount; ++i)
        QVERIFY2(p.GetMessageText(i).size() <= qsizetype(p.GetMessageMaxLen(i)), qPrintable(QString::number(i)));
}

void TProfileTest::modelMessage_followsDetectedModel_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("nothing detected") << ModelUnknown << QByteArray("KESTRALIN");
    QTest::newRow("KESTRALIN") << ModelKestralin << QByteArray("KESTRALIN");
    QTest::newRow("KESTRALIN+") << ModelKestralinPlus << QByteArray("KESTRALIN+");
    QTest::newRow("other code") << 3 << QByteArray("KESTRALIN");
}

void TProfileTest::modelMessage_followsDetectedModel()
{
    QFETCH(int, model);
    QFETCH(QByteArray, text);
    FixedModel source(model);
    FileLines lines;
    TProfile p(&lines, &source);
    p.SetDefaults();
    QCOMPARE(p.GetMessageText(0), text);
    QCOMPARE(p.GetMessageMaxLen(0), 18u);
    QCOMPARE(p.GetMessageRequiredLevel(0), 2u);

    // A file never overrides the model name.
    lines = {"send *E2P000D4F5448455200    #OTHER"};
    QVERIFY(p.LoadFromList());
    QVERIFY(p.HasMessages());
    QCOMPARE(p.GetMessageText(0), text);
}

void TProfileTest::modelMessage_updatedAfterDetection()
{
    FileLines lines;
    TProfile withoutSource(&lines, nullptr);
    withoutSource.SetDefaults();
    QCOMPARE(withoutSource.GetMessageText(0), QByteArray("KESTRALIN"));

    FixedModel source(ModelUnknown);
    TProfile p(&lines, &source);
    p.SetDefaults();
    QCOMPARE(p.GetMessageText(0), QByteArray("KESTRALIN"));
    source.Set(ModelKestralinPlus);
    p.SetModelMessage();
    QCOMPARE(p.GetMessageText(0), QByteArray("KESTRALIN+"));
    p.SetDefaults();
    QCOMPARE(p.GetMessageText(0), QByteArray("KESTRALIN+"));
}

void TProfileTest::choiceSetters_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 1;
    QTest::newRow("7") << 7 << 1;
    QTest::newRow("255") << 255 << 1;
}

void TProfileTest::choiceSetters()
{
    QFETCH(int, value);
    QFETCH(int, stored);
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    p.SetSound(std::uint8_t(value));
    p.SetUnits(std::uint8_t(value));
    QCOMPARE(int(p.GetSound()), stored);
    QCOMPARE(int(p.GetUnits()), stored);
    // Plain setters keep what they are given.
    p.SetContrastLCD(std::uint8_t(value));
    p.SetVLNB(std::uint8_t(value));
    QCOMPARE(int(p.GetContrastLCD()), value);
    QCOMPARE(int(p.GetVLNB()), value);
}

void TProfileTest::pointName_isCutAndPadded_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("short") << QByteArray("AB") << QByteArray("AB      ");
    QTest::newRow("exact") << QByteArray("ASTRA19E") << QByteArray("ASTRA19E");
    QTest::newRow("long") << QByteArray("ABCDEFGHIJ") << QByteArray("ABCDEFGH");
    QTest::newRow("empty") << QByteArray() << QByteArray("        ");
    QTest::newRow("latin-1") << QByteArray("T\xC9L\xC9") << QByteArray("T\xC9L\xC9    ");
    QTest::newRow("text ends at zero") << QByteArray("AB\0CD", 5) << QByteArray("AB      ");
}

void TProfileTest::pointName_isCutAndPadded()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, stored);
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    p.SetPointName(4, name);
    QCOMPARE(p.GetPointName(4), stored);
    QCOMPARE(p.GetPointName(3), QByteArray("TPOINT04"));
}

void TProfileTest::messageText_isCutToMaxLen_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("12 too long") << 12 << QByteArray("NETWORK") << QByteArray("NETW");
    QTest::newRow("12 empty") << 12 << QByteArray() << QByteArray();
    QTest::newRow("12 exact") << 12 << QByteArray("ABCD") << QByteArray("ABCD");
    QTest::newRow("6 one over") << 6 << QByteArray("(C)20260") << QByteArray("(C)2026");
    QTest::newRow("10 full field") << 10 << QByteArray(21, 'Z') << QByteArray(21, 'Z');
    QTest::newRow("1 latin-1 kept") << 1 << QByteArray("CAF\xC9") << QByteArray("CAF\xC9");
    QTest::newRow("1 text ends at zero") << 1 << QByteArray("AB\0CD", 5) << QByteArray("AB");
}

void TProfileTest::messageText_isCutToMaxLen()
{
    QFETCH(int, index);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stored);
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    const uint maxLen = p.GetMessageMaxLen(index);
    p.SetMessageText(index, text);
    QCOMPARE(p.GetMessageText(index), stored);
    QCOMPARE(p.GetMessageMaxLen(index), maxLen);
}

void TProfileTest::canEditMessage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("3 at 1") << 3 << 1 << false;
    QTest::newRow("3 at 2") << 3 << 2 << true;
    QTest::newRow("1 at 0") << 1 << 0 << true;
    QTest::newRow("2 at 0") << 2 << 0 << true;
    QTest::newRow("5 at 0") << 5 << 0 << false;
    QTest::newRow("5 at 1") << 5 << 1 << true;
    QTest::newRow("0 at 1") << 0 << 1 << false;
    QTest::newRow("4 at 2") << 4 << 2 << true;
    QTest::newRow("6 at 1") << 6 << 1 << false;
    QTest::newRow("7 at 1") << 7 << 1 << true;
    QTest::newRow("51 at 2") << 51 << 2 << true;
    QTest::newRow("1 at -1") << 1 << -1 << false;
}

void TProfileTest::canEditMessage()
{
    QFETCH(int, index);
    QFETCH(int, level);
    QFETCH(bool, allowed);
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    QCOMPARE(p.CanEditMessage(index, level), allowed);
}

void TProfileTest::backups_undoEditorChanges()
{
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    p.SetPointName(2, "EDITED");
    p.SetMessageText(1, "BEFORE");
    p.SetMinDetLev(1234); // every backup must be taken now, not left from the defaults
    const TProfile before = p;

    p.BackupConfig();
    p.SetPointIndex(4);
    p.SetMinDetLev(4000);
    p.SetOscBandCLNB(5750);
    p.SetSatBand(0xAA);
    p.RestoreConfig();
    QCOMPARE(p.Config(), before.Config());

    p.BackupPoints();
    p.SetPointFreq(2, 1000000);
    p.SetPointName(2, "CHANGED!");
    p.SetPointConst(15, 3);
    p.RestorePoints();
    for (int k = 0; k < PointCount; ++k)
        QCOMPARE(p.Point(k), before.Point(k));

    p.BackupMessages();
    p.SetMessageText(0, "AFTER");
    p.SetMessageText(1, "AFTER");
    p.SetMessageText(51, "");
    p.RestoreMessages();
    for (int i = 0; i < MessageCount; ++i)
        QCOMPARE(p.Message(i), before.Message(i));

    // Each restore undoes its own block only.
    p.BackupConfig();
    p.BackupPoints();
    p.SetUnits(2);
    p.SetPointSymRate(0, 1000);
    p.RestoreConfig();
    QCOMPARE(p.GetUnits(), 0);
    QCOMPARE(p.GetPointSymRate(0), 1000);
}

void TProfileTest::encoders_defaultLines_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("configuration") << "config" << 0
                                   << QByteArray("send *E2P1F00000101010A0032000101162668290000000305001E14");
    QTest::newRow("point 0") << "point" << 0
                             << QByteArray("send *E2P080090F9110001016C6B020054504F494E5430310001    #TPOINT01");
    QTest::newRow("point 1") << "point" << 1
                             << QByteArray("send *E2P081464AD110002016C6B020054504F494E5430320001    #TPOINT02");
    QTest::newRow("point 15") << "point" << 15
                              << QByteArray("send *E2P092C90F9110001016C6B020054504F494E5431360001    #TPOINT16");
    QTest::newRow("message 1") << "message" << 1
                               << QByteArray("send *E2P0020434F3A2041434D45204C54442E00    #CO: ACME LTD.");
    QTest::newRow("message 0") << "message" << 0
                               << QByteArray("send *E2P000D4B45535452414C494E00    #KESTRALIN");
    QTest::newRow("message 51") << "message" << 51 << QByteArray("send *E2P0370332953454C45435400    #3)SELECT");
}

void TProfileTest::encoders_defaultLines()
{
    QFETCH(QString, block);
    QFETCH(int, index);
    QFETCH(QByteArray, line);
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    const QByteArray encoded = block == "config" ? p.EncodeConfigLine()
        : block == "point"                       ? p.EncodePointLine(index)
                                                 : p.EncodeMessageLine(index);
    QCOMPARE(encoded, line);
}

void TProfileTest::encoders_valuesOfEveryWidth()
{
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();

    p.SetMessageText(3, "");
    QCOMPARE(p.EncodeMessageLine(3), QByteArray("send *E2P004600    #"));
    p.SetMessageText(12, "\xE9\x01");
    QCOMPARE(p.EncodeMessageLine(12), QByteArray("send *E2P00D3E90100    #\xE9\x01"));

    p.SetPointFreq(3, 0x12345678);
    p.SetPointSymRate(3, 0xABCD);
    p.SetPointName(3, "\xFF" "A");
    p.SetPointDVB(3, 2);
    p.SetPointConst(3, 3);
    QCOMPARE(p.EncodePointLine(3),
             QByteArray("send *E2P083C" "78563412" "01" "01" "CDAB" "02" "00" "FF41202020202020" "02" "03"
                        "    #\xFF" "A      "));

    p.SetMinDetLev(5100);
    p.SetOscHighLNB(0xFFFF);
    p.SetSatBand(0xAA);
    p.SetOscBandCLNB(0x0102);
    QCOMPARE(p.EncodeConfigLine(), QByteArray("send *E2P1F00" "00010101" "EC13" "3200" "0101" "1626" "FFFF" "00" "00" "00" "03" "05" "AA" "0201"));
}

QTEST_APPLESS_MAIN(TProfileTest)
#include "tprofile_test.moc"
