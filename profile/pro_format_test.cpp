// SPDX-License-Identifier: GPL-3.0-or-later
// The .pro text: the 78 lines that WriteToList produces and how LoadFromList
// and ParseLine read lines back.

#include "profile/hex.h"
#include "profile/pro_file.h"
#include "base/program_info.h"
#include "profile/tprofile.h"

#include <QtTest>

Q_DECLARE_METATYPE(FileLines)

namespace {

// A configuration line carrying minDetLev, in the writer's own form.
QByteArray configLine(std::uint16_t minDetLev)
{
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    p.SetMinDetLev(minDetLev);
    return p.EncodeConfigLine();
}

QByteArray joined(const FileLines& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

void compareRecords(const TProfile& a, const TProfile& b)
{
    QCOMPARE(a.Config(), b.Config());
    for (int k = 0; k < PointCount; ++k)
        QCOMPARE(a.Point(k), b.Point(k));
    for (int i = 0; i < MessageCount; ++i)
        QCOMPARE(a.Message(i), b.Message(i));
}

} // namespace

class ProFormatTest : public QObject {
    Q_OBJECT

private slots:
    void writer_producesTheSeventyEightLines();
    void writer_fileNameAsBytes();
    void roundTrip_defaultProfile();
    void roundTrip_awkwardTexts();
    void reader_cases_data();
    void reader_cases();
    void reader_partialFileKeepsEarlierFlags();
    void holdsProfileData_data();
    void holdsProfileData();
    void parseLine_wordRules_data();
    void parseLine_wordRules();
};

void ProFormatTest::writer_producesTheSeventyEightLines()
{
    FileLines mainList{"old line"};
    FileLines other{"stale", "lines"};
    TProfile p(&mainList);
    p.SetDefaults();
    const QString name = QStringLiteral("/home/installer/site 1.pro");
    p.WriteToList(other, name);

    QCOMPARE(p.Lines(), &other);
    QCOMPARE(other.size(), 78);
    const QByteArray rule(58, '#');
    QCOMPARE(other[0], rule);
    QVERIFY2(other[1].startsWith("# /home/installer/site 1.pro created at "), other[1].constData());
    QVERIFY(other[1].size() > QByteArray("# /home/installer/site 1.pro created at ").size());
    QCOMPARE(other[2], QByteArray("# by KESTRALIN (v4.00 - b000)"));
    QCOMPARE(other[3], QByteArray("# ") + ProgramNotice);
    QCOMPARE(other[4], rule);
    QCOMPARE(other[5], QByteArray("# Configuration data:"));
    QCOMPARE(other[6], p.EncodeConfigLine());
    QCOMPARE(other[7], QByteArray("# Detection points data:"));
    for (int k = 0; k < PointCount; ++k)
        QCOMPARE(other[8 + k], p.EncodePointLine(k));
    QCOMPARE(other[24], QByteArray("# Text messages data:"));
    for (int i = 0; i < MessageCount; ++i)
        QCOMPARE(other[25 + i], p.EncodeMessageLine(i));
    QCOMPARE(other[77], QByteArray("# End of file /home/installer/site 1.pro"));

    int dataLines = 0;
    for (const QByteArray& line : other) {
        const bool comment = line.startsWith('#');
        const bool data = line.startsWith("send *E2P");
        QVERIFY2(comment || data, line.constData());
        dataLines += data ? 1 : 0;
    }
    QCOMPARE(dataLines, 69);
    QCOMPARE(mainList, FileLines{"old line"});

    // Writing again replaces the lines instead of adding to them.
    p.WriteToList(other, name);
    QCOMPARE(other.size(), 78);
}

void ProFormatTest::writer_fileNameAsBytes()
{
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    const QString name = QStringLiteral("/tmp/r\u00E9seau.pro");
#ifdef Q_OS_WIN
    // Windows names are UTF-16: the file holds them as UTF-8, never in the
    // ANSI code page (which cannot hold most names).
    const QByteArray bytes = name.toUtf8();
#else
    const QByteArray bytes = QFile::encodeName(name);
#endif
    p.WriteToList(lines, name);
    QVERIFY(lines[1].startsWith("# " + bytes + " created at "));
    QCOMPARE(lines[77], "# End of file " + bytes);

    // A line end in the name must not split the header into a command line
    // that would stop the next load.
    p.WriteToList(lines, QStringLiteral("/tmp/x\nsend #.pro"));
    QCOMPARE(lines.size(), 78);
    const FileLines reread = SplitProText(joined(lines));
    QCOMPARE(reread.size(), 78);
    TProfile q(&lines);
    QVERIFY(q.LoadFromList());
}

void ProFormatTest::roundTrip_defaultProfile()
{
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    p.WriteToList(lines, QStringLiteral("/tmp/default.pro"));

    FileLines reread = SplitProText(joined(lines));
    QCOMPARE(reread, lines);
    TProfile q(&reread);
    QVERIFY(q.LoadFromList());
    QVERIFY(q.HasConfig());
    QVERIFY(q.HasPoints());
    QVERIFY(q.HasMessages());
    compareRecords(q, p);
    QCOMPARE(q.GetMessageText(0), QByteArray("KESTRALIN"));
}

void ProFormatTest::roundTrip_awkwardTexts()
{
    // Texts as the equipment may hand them back: line ends, a '#', bytes
    // above 0x7F. The comments must not break the file apart.
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    p.ApplyMemoryImage(0x0800, "90F9110001016C6B0200" "410D0A2353454E44" "0001");
    p.ApplyMemoryImage(MessageAddress(1), "73656E640A2300");
    p.ApplyMemoryImage(MessageAddress(2), "0D0AFF2300");
    p.SetMessageText(5, "#  send *RST");
    p.SetPointName(3, "\xA9\xFF#");
    QCOMPARE(p.GetPointName(0), QByteArray("A\r\n#SEND"));
    QCOMPARE(p.GetMessageText(1), QByteArray("send\n#"));

    p.WriteToList(lines, QStringLiteral("/tmp/awkward.pro"));
    FileLines reread = SplitProText(joined(lines));
    QCOMPARE(reread.size(), 78);
    TProfile q(&reread);
    QVERIFY(q.LoadFromList());
    compareRecords(q, p);
}

void ProFormatTest::reader_cases_data()
{
    QTest::addColumn<FileLines>("lines");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("hasConfig");
    QTest::addColumn<int>("minDetLev"); // what the configuration holds afterwards

    const QByteArray line100 = configLine(100);
    const QByteArray line200 = configLine(200);

    QTest::newRow("empty list") << FileLines{} << true << false << 10;
    QTest::newRow("comments and blanks only")
        << FileLines{"#", "", "   # send *E2P1F00", "\t#x", "  "} << true << false << 10;
    QTest::newRow("lone send first") << FileLines{"send", line100} << false << false << 10;
    QTest::newRow("send with blanks only") << FileLines{"send  \t", line100} << false << false << 10;
    QTest::newRow("send then comment word") << FileLines{"send #note", line100} << false << false << 10;
    QTest::newRow("lines before the stop count") << FileLines{line100, "SEND", line200} << false << true << 100;
    QTest::newRow("lower case") << FileLines{line100.toLower()} << true << true << 100;
    QTest::newRow("duplicate line, second wins") << FileLines{line100, line200} << true << true << 200;
    QTest::newRow("send *RST skipped") << FileLines{"send *RST", line100} << true << true << 100;
    QTest::newRow("send *E2P1F changes nothing") << FileLines{"send *E2P1F"} << true << false << 10;
    QTest::newRow("send *E2P alone") << FileLines{"send *E2P", line100} << true << true << 100;
    QTest::newRow("SEND, is not a data line") << FileLines{"SEND," + line100.mid(5)} << true << false << 10;
    QTest::newRow("SEND, then blank is not either") << FileLines{"SEND, " + line100.mid(5)} << true << false << 10;
    QTest::newRow("other first word") << FileLines{"write " + line100.mid(5), "sendx " + line100.mid(5)} << true
                                      << false << 10;
    QTest::newRow("CR at the end") << FileLines{line100 + "\r"} << true << true << 100;
    QTest::newRow("LF ends the line") << FileLines{"send\n" + line100.mid(5)} << false << false << 10;
    QTest::newRow("zero byte ends the line") << FileLines{QByteArray("send\0", 5) + line100.mid(5)} << false << false
                                             << 10;
    QTest::newRow("ignored block, load goes on")
        << FileLines{"send *E2P1F000001", line100} << true << true << 100;
}

void ProFormatTest::reader_cases()
{
    QFETCH(FileLines, lines);
    QFETCH(bool, result);
    QFETCH(bool, hasConfig);
    QFETCH(int, minDetLev);

    FileLines fresh;
    TProfile defaults(&fresh);
    defaults.SetDefaults();

    // The lines hold profile data exactly when the load set a flag.
    QCOMPARE(HoldsProfileData(lines), hasConfig);
    TProfile p(&lines);
    QCOMPARE(p.LoadFromList(), result);
    QCOMPARE(p.HasConfig(), hasConfig);
    QVERIFY(!p.HasPoints());
    QVERIFY(!p.HasMessages());
    QCOMPARE(int(p.GetMinDetLev()), minDetLev);
    ConfigRecord expected = defaults.Config();
    expected.MinDetLev = std::uint16_t(minDetLev);
    QCOMPARE(p.Config(), expected);
    for (int k = 0; k < PointCount; ++k)
        QCOMPARE(p.Point(k), defaults.Point(k));
    for (int i = 0; i < MessageCount; ++i)
        QCOMPARE(p.Message(i), defaults.Message(i));
}

void ProFormatTest::reader_partialFileKeepsEarlierFlags()
{
    FileLines lines{configLine(300)};
    TProfile atStart(&lines);
    atStart.LoadFromList();
    QVERIFY(atStart.HasConfig());
    QVERIFY(!atStart.HasPoints());
    QVERIFY(!atStart.HasMessages());

    TProfile afterNew(&lines);
    afterNew.SetDefaults();
    afterNew.SetPointFreq(4, 1);
    afterNew.SetMessageText(7, "EDITED");
    afterNew.LoadFromList();
    QVERIFY(afterNew.HasConfig());
    QVERIFY(afterNew.HasPoints());
    QVERIFY(afterNew.HasMessages());
    QCOMPARE(afterNew.GetMinDetLev(), 300);
    // Blocks the file lacks are back at their defaults.
    QCOMPARE(afterNew.GetPointFreq(4), 1178000u);
    QCOMPARE(afterNew.GetMessageText(7), QByteArray("1)DETECT"));
}

void ProFormatTest::holdsProfileData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("holds");
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("random bytes") << QByteArray("\x8f\x01q\xe9\r\n\x7fZ\x13send *E2P1F\n\xff\xfe", 21) << false;
    QTest::newRow("a point line only") << p.EncodePointLine(3) << true;
    QTest::newRow("a message line only") << p.EncodeMessageLine(40) << true;
    QTest::newRow("a data line after a lone send") << "send\r\n" + p.EncodePointLine(3) << false;
}

// A profile whose flags are set already (the document in use) does not
// change what a file holds.
void ProFormatTest::holdsProfileData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, holds);
    FileLines lines = SplitProText(bytes);
    QCOMPARE(HoldsProfileData(lines), holds);
    TProfile inUse(&lines);
    inUse.SetDefaults();
    inUse.LoadFromList();
    QVERIFY(inUse.HasConfig() && inUse.HasPoints() && inUse.HasMessages());
    QCOMPARE(HoldsProfileData(lines), holds);
}

void ProFormatTest::parseLine_wordRules_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<bool>("decoded");

    const QByteArray word = configLine(77).mid(5); // "*E2P1F00..."
    QTest::newRow("plain") << "send " + word << true << true;
    QTest::newRow("tabs and blanks") << " \tSeNd\t  " + word.toLower() << true << true;
    QTest::newRow("after (") << "send(" + word + ")" << true << true;
    QTest::newRow("( before send") << "(send " + word << true << true;
    QTest::newRow("closed by comma") << "send " + word + ",rest" << true << true;
    QTest::newRow("comma before the word") << "send ," + word << true << true;
    QTest::newRow("comment after the word") << "send " + word + "    #TPOINT01" << true << true;
    QTest::newRow("digits after the 44th ignored") << "send " + word + "#x" << true << true;
    QTest::newRow("SEND, glued") << "SEND," + word << true << false;
    QTest::newRow("comment line") << "  # send " + word << true << false;
    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("lone send") << QByteArray("send") << false << false;
    QTest::newRow("send then #") << QByteArray("send #") << false << false;
    QTest::newRow("send then only delimiters") << QByteArray("send ,()") << false << false;
    QTest::newRow("other command") << QByteArray("send *?NAM") << true << false;
    QTest::newRow("E2P inside a word") << "send X" + word << true << false;
    QTest::newRow("binary noise") << QByteArray("\xFF\xFE send \x01\x02", 11) << true << false;
}

void ProFormatTest::parseLine_wordRules()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, goOn);
    QFETCH(bool, decoded);
    FileLines lines;
    TProfile p(&lines);
    QCOMPARE(p.ParseLine(line), goOn);
    QCOMPARE(p.HasConfig(), decoded);
    QCOMPARE(p.GetMinDetLev() == 77, decoded);
}

QTEST_APPLESS_MAIN(ProFormatTest)
#include "pro_format_test.moc"
