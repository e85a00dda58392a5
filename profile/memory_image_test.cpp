// SPDX-License-Identifier: GPL-3.0-or-later
// Equipment memory images: hexadecimal fields, message addresses and every
// check of the three block decoders.

#include "profile/hex.h"
#include "profile/tprofile.h"

#include <QtTest>

namespace {

// The data digits of an encoded line: what follows "send *E2P" and the
// address, up to the comment.
QByteArray dataOf(const QByteArray& line)
{
    QByteArray data = line.mid(13);
    const qsizetype comment = data.indexOf(' ');
    return comment < 0 ? data : data.left(comment);
}

// A configuration unlike the defaults in every field.
TProfile distinctConfig(FileLines& lines)
{
    TProfile p(&lines);
    p.SetDefaults();
    p.SetPointIndex(3);
    p.SetLastIndex(9);
    p.SetVLNB(2);
    p.SetR22kHz(0);
    p.SetMinDetLev(4321);
    p.SetSNRHiQ(135);
    p.SetLNBtask(0);
    p.SetSound(2);
    p.SetOscLowLNB(10750);
    p.SetOscHighLNB(11300);
    p.SetFreqOption(1);
    p.SetUnits(2);
    p.SetContrastLCD(15);
    p.SetShowBER(0x0E);
    p.SetSatBand(0xAA);
    p.SetOscBandCLNB(5750);
    return p;
}

TProfile distinctPoint(FileLines& lines, int k)
{
    TProfile p(&lines);
    p.SetDefaults();
    p.SetPointFreq(k, 1950250);
    p.SetPointVLNB(k, 2);
    p.SetPointR22kHz(k, 0);
    p.SetPointSymRate(k, 30000);
    p.SetPointCodeRate(k, 12);
    p.SetPointSpecInv(k, 1);
    p.SetPointName(k, "HOTBIRD");
    p.SetPointDVB(k, 1);
    p.SetPointConst(k, 3);
    return p;
}

} // namespace

class MemoryImageTest : public QObject {
    Q_OBJECT

private slots:
    void hexFields_data();
    void hexFields();
    void swaps();
    void messageAddresses();
    void configDecoder_data();
    void configDecoder();
    void pointDecoder_data();
    void pointDecoder();
    void messageDecoder_data();
    void messageDecoder();
    void encodedLines_decodeBack();
};

void MemoryImageTest::hexFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<uint>("byte");
    QTest::addColumn<uint>("word");
    QTest::addColumn<uint>("dword");
    QTest::newRow("upper") << QByteArray("1F00ABCD") << 0 << 0x1Fu << 0x1F00u << 0x1F00ABCDu;
    QTest::newRow("lower") << QByteArray("1f00abcd") << 0 << 0x1Fu << 0x1F00u << 0x1F00ABCDu;
    QTest::newRow("offset") << QByteArray("xx12345678") << 2 << 0x12u << 0x1234u << 0x12345678u;
    QTest::newRow("longer text") << QByteArray("123456789A") << 0 << 0x12u << 0x1234u << 0x12345678u;
    QTest::newRow("stops at non-digit") << QByteArray("4G") << 0 << 0x4u << 0x4u << 0x4u;
    QTest::newRow("no digit") << QByteArray("ZZ") << 0 << 0u << 0u << 0u;
    QTest::newRow("text ends early") << QByteArray("ABC") << 0 << 0xABu << 0xABCu << 0xABCu;
    QTest::newRow("last char") << QByteArray("ABC") << 2 << 0xCu << 0xCu << 0xCu;
    QTest::newRow("past the end") << QByteArray("AB") << 5 << 0u << 0u << 0u;
    QTest::newRow("empty") << QByteArray() << 0 << 0u << 0u << 0u;
    QTest::newRow("negative position") << QByteArray("AB") << -1 << 0u << 0u << 0u;
    QTest::newRow("all ones") << QByteArray("FFFFFFFF") << 0 << 0xFFu << 0xFFFFu << 0xFFFFFFFFu;
    QTest::newRow("sign or blank") << QByteArray("-1 2") << 0 << 0u << 0u << 0u;
}

void MemoryImageTest::hexFields()
{
    QFETCH(QByteArray, text);
    QFETCH(int, pos);
    QFETCH(uint, byte);
    QFETCH(uint, word);
    QFETCH(uint, dword);
    QCOMPARE(uint(HexByte(text, pos)), byte);
    QCOMPARE(uint(HexWord(text, pos)), word);
    QCOMPARE(uint(HexLong(text, pos)), dword);
}

void MemoryImageTest::swaps()
{
    QCOMPARE(SwapWord(0x1234), 0x3412);
    QCOMPARE(SwapWord(0x00FF), 0xFF00);
    QCOMPARE(SwapLong(0x12345678u), 0x78563412u);
    QCOMPARE(SwapLong(0x000F9090u), 0x90900F00u);
    QCOMPARE(SwapLong(SwapLong(0xDEADBEEFu)), 0xDEADBEEFu);
}

void MemoryImageTest::messageAddresses()
{
    const std::array<std::uint16_t, MessageCount> expected{
        0x000D, 0x0020, 0x0033, 0x0046, 0x0059, 0x006C, 0x007F, 0x0087, 0x0092, 0x00A2, 0x00B2, 0x00C8, 0x00D3,
        0x00D8, 0x00E6, 0x00F1, 0x00FA, 0x0103, 0x010C, 0x0115, 0x011E, 0x0131, 0x013C, 0x014F, 0x0165, 0x017B,
        0x0191, 0x01A7, 0x01BD, 0x01D3, 0x01E9, 0x01FF, 0x0215, 0x022B, 0x0241, 0x0257, 0x026D, 0x0283, 0x0299,
        0x02AF, 0x02C5, 0x02DB, 0x02E6, 0x02F6, 0x0306, 0x0316, 0x0326, 0x0336, 0x0348, 0x035A, 0x0365, 0x0370};
    for (int i = 0; i < MessageCount; ++i)
        QCOMPARE(MessageAddress(i), expected[std::size_t(i)]);
    // One past the last field: the end of the message region.
    QCOMPARE(MessageAddress(MessageCount), 0x037B);
}

void MemoryImageTest::configDecoder_data()
{
    FileLines lines;
    const QByteArray full = dataOf(distinctConfig(lines).EncodeConfigLine());
    QCOMPARE(full.size(), 44);

    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("satBand");
    QTest::addColumn<int>("oscBandCLNB");

    QTest::newRow("44 digits") << 0x1F00 << full << true << 0xAA << 5750;
    QTest::newRow("38 digits, short form") << 0x1F00 << full.left(38) << true << 0x00 << 5150;
    QTest::newRow("40 digits") << 0x1F00 << full.left(40) << false << 0 << 0;
    QTest::newRow("42 digits") << 0x1F00 << full.left(42) << false << 0 << 0;
    QTest::newRow("43 digits") << 0x1F00 << full.left(43) << false << 0 << 0;
    QTest::newRow("37 digits") << 0x1F00 << full.left(37) << false << 0 << 0;
    QTest::newRow("empty") << 0x1F00 << QByteArray() << false << 0 << 0;
    QTest::newRow("50 digits, first 44 used") << 0x1F00 << full + "55FFFF" << true << 0xAA << 5750;
    QTest::newRow("lower case") << 0x1F00 << full.toLower() << true << 0xAA << 5750;
    QTest::newRow("SatBand 55 becomes Ku") << 0x1F00 << full.left(38) + "55" + full.mid(40) << true << 0x00 << 5750;
    QTest::newRow("SatBand 00 stays") << 0x1F00 << full.left(38) + "00" + full.mid(40) << true << 0x00 << 5750;
    QTest::newRow("erased OscBandCLNB") << 0x1F00 << full.left(40) + "FFFF" << true << 0xAA << 5150;
    QTest::newRow("OscBandCLNB FFFE kept") << 0x1F00 << full.left(40) + "FEFF" << true << 0xAA << 0xFFFE;
    QTest::newRow("address 1F01") << 0x1F01 << full << false << 0 << 0;
    QTest::newRow("address 2000") << 0x2000 << full << false << 0 << 0;
    QTest::newRow("address FFFF") << 0xFFFF << full << false << 0 << 0;
}

void MemoryImageTest::configDecoder()
{
    QFETCH(int, address);
    QFETCH(QByteArray, hex);
    QFETCH(bool, applied);
    QFETCH(int, satBand);
    QFETCH(int, oscBandCLNB);

    FileLines lines;
    const TProfile source = distinctConfig(lines);
    TProfile p(&lines);
    const TProfile untouched = p;
    p.ApplyMemoryImage(std::uint16_t(address), hex);

    QCOMPARE(p.HasConfig(), applied);
    QVERIFY(!p.HasPoints());
    QVERIFY(!p.HasMessages());
    if (!applied) {
        QCOMPARE(p.Config(), untouched.Config());
        return;
    }
    ConfigRecord expected = source.Config();
    expected.SatBand = std::uint8_t(satBand);
    expected.OscBandCLNB = std::uint16_t(oscBandCLNB);
    QCOMPARE(p.Config(), expected);
}

void MemoryImageTest::pointDecoder_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("source");  // the point whose values the text carries
    QTest::addColumn<int>("extra");   // digits cut (<0) or added (>0)
    QTest::addColumn<int>("decoded"); // the point that takes them, -1: ignored

    QTest::newRow("point 0") << 0x0800 << 0 << 0 << 0;
    QTest::newRow("point 1") << 0x0814 << 1 << 0 << 1;
    QTest::newRow("point 15 at 092C") << 0x092C << 15 << 0 << 15;
    QTest::newRow("address 0801") << 0x0801 << 0 << 0 << -1;
    QTest::newRow("address 0813") << 0x0813 << 0 << 0 << -1;
    QTest::newRow("address 0940, past point 15") << 0x0940 << 0 << 0 << -1;
    QTest::newRow("address 1EFF") << 0x1EFF << 0 << 0 << -1;
    QTest::newRow("39 digits") << 0x0800 << 0 << -1 << -1;
    QTest::newRow("empty") << 0x0800 << 0 << -40 << -1;
    QTest::newRow("42 digits, extra ignored") << 0x0800 << 0 << 2 << 0;
}

void MemoryImageTest::pointDecoder()
{
    QFETCH(int, address);
    QFETCH(int, source);
    QFETCH(int, extra);
    QFETCH(int, decoded);

    FileLines lines;
    const TProfile from = distinctPoint(lines, source);
    QByteArray hex = dataOf(from.EncodePointLine(source));
    QCOMPARE(hex.size(), 40);
    if (extra < 0)
        hex.chop(-extra);
    else
        hex += QByteArray(extra, 'A');

    TProfile p(&lines);
    const TProfile untouched = p;
    p.ApplyMemoryImage(std::uint16_t(address), hex);

    QCOMPARE(p.HasPoints(), decoded >= 0);
    QVERIFY(!p.HasConfig());
    QVERIFY(!p.HasMessages());
    for (int k = 0; k < PointCount; ++k) {
        if (k == decoded)
            QCOMPARE(p.Point(k), from.Point(source));
        else
            QCOMPARE(p.Point(k), untouched.Point(k));
    }
}

void MemoryImageTest::messageDecoder_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("index");       // -1: ignored
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("no terminator") << 0x0020 << QByteArray("414243") << -1 << QByteArray();
    QTest::newRow("terminated") << 0x0020 << QByteArray("41424300") << 1 << QByteArray("ABC");
    QTest::newRow("12 over MaxLen") << 0x00D3 << QByteArray("414243444500") << -1 << QByteArray();
    QTest::newRow("12 at MaxLen") << 0x00D3 << QByteArray("414243440000") << 12 << QByteArray("ABCD");
    QTest::newRow("not a field start 000E") << 0x000E << QByteArray("41424300") << -1 << QByteArray();
    QTest::newRow("end of region 037B") << 0x037B << QByteArray("41424300") << -1 << QByteArray();
    QTest::newRow("below the region 0000") << 0x0000 << QByteArray("41424300") << -1 << QByteArray();
    QTest::newRow("bytes after terminator") << 0x0020 << QByteArray("4142000000") << 1 << QByteArray("AB");
    QTest::newRow("garbage after terminator") << 0x0020 << QByteArray("410042XYZ") << 1 << QByteArray("A");
    QTest::newRow("empty text") << 0x0033 << QByteArray("00") << 2 << QByteArray();
    QTest::newRow("no digits at all") << 0x0033 << QByteArray() << -1 << QByteArray();
    QTest::newRow("half byte only") << 0x0033 << QByteArray("0") << -1 << QByteArray();
    QTest::newRow("odd length, last digit dropped") << 0x0020 << QByteArray("4142004") << 1 << QByteArray("AB");
    QTest::newRow("odd length, terminator cut") << 0x0020 << QByteArray("41420") << -1 << QByteArray();
    QTest::newRow("ZZ reads as terminator") << 0x0020 << QByteArray("41ZZ42") << 1 << QByteArray("A");
    QTest::newRow("4G reads as 04") << 0x0020 << QByteArray("4G00") << 1 << QByteArray("\x04");
    QTest::newRow("lower case") << 0x0020 << QByteArray("616263e900") << 1 << QByteArray("abc\xE9");
    QTest::newRow("message 0") << 0x000D << QByteArray("4B2B00") << 0 << QByteArray("K+");
    QTest::newRow("6 full") << 0x007F << QByteArray("3132333435363700") << 6 << QByteArray("1234567");
    QTest::newRow("6 one over") << 0x007F << QByteArray("313233343536373800") << -1 << QByteArray();
    QTest::newRow("51 last field") << 0x0370 << QByteArray("5800") << 51 << QByteArray("X");
}

void MemoryImageTest::messageDecoder()
{
    QFETCH(int, address);
    QFETCH(QByteArray, hex);
    QFETCH(int, index);
    QFETCH(QByteArray, text);

    FileLines lines;
    TProfile p(&lines);
    const TProfile untouched = p;
    p.ApplyMemoryImage(std::uint16_t(address), hex);

    QCOMPARE(p.HasMessages(), index >= 0);
    QVERIFY(!p.HasConfig());
    QVERIFY(!p.HasPoints());
    for (int i = 0; i < MessageCount; ++i) {
        if (i == index)
            QCOMPARE(p.GetMessageText(i), text);
        else
            QCOMPARE(p.Message(i), untouched.Message(i));
        QCOMPARE(p.GetMessageMaxLen(i), untouched.GetMessageMaxLen(i));
    }
}

void MemoryImageTest::encodedLines_decodeBack()
{
    FileLines lines;
    TProfile source = distinctConfig(lines);
    for (int k = 0; k < PointCount; ++k) {
        source.SetPointFreq(k, 950000u + 1000u * unsigned(k));
        source.SetPointName(k, QByteArray("P\xE9") + QByteArray::number(k));
        source.SetPointCodeRate(k, std::uint8_t(k % 13));
    }
    for (int i = 0; i < MessageCount; ++i)
        source.SetMessageText(i, QByteArray(int(source.GetMessageMaxLen(i)), char('A' + i % 26)));
    source.SetMessageText(20, "");

    TProfile p(&lines);
    p.ApplyMemoryImage(ConfigAddress, dataOf(source.EncodeConfigLine()));
    for (int k = 0; k < PointCount; ++k)
        p.ApplyMemoryImage(std::uint16_t(PointsAddress + PointSize * k), dataOf(source.EncodePointLine(k)));
    for (int i = 0; i < MessageCount; ++i)
        p.ApplyMemoryImage(MessageAddress(i), dataOf(source.EncodeMessageLine(i)));

    QCOMPARE(p.Config(), source.Config());
    for (int k = 0; k < PointCount; ++k)
        QCOMPARE(p.Point(k), source.Point(k));
    for (int i = 0; i < MessageCount; ++i)
        QCOMPARE(p.Message(i), source.Message(i));
}

QTEST_APPLESS_MAIN(MemoryImageTest)
#include "memory_image_test.moc"
