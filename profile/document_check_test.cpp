// SPDX-License-Identifier: GPL-3.0-or-later
// What a file holds, told before it is sent: the blocks a load decodes and
// each data line the reader passes over, with its line number.

#include "profile/document_check.h"
#include "profile/hex.h"
#include "profile/tprofile.h"

#include <QtTest>

Q_DECLARE_METATYPE(ProfileBlocks)

namespace {

// The 78 lines of the default profile, as a save writes them.
FileLines defaultLines()
{
    FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    profile.WriteToList(lines, QStringLiteral("site.pro"));
    return lines;
}

QByteArray messageLine(int i, const QByteArray& data)
{
    return "send *E2P" + QByteArray::number(MessageAddress(i), 16).toUpper().rightJustified(4, '0') + data;
}

constexpr int ConfigLine = 7;  // 1-based, in the writer's layout
constexpr int FirstPointLine = 9;
constexpr int FirstMessageLine = 26;

} // namespace

class DocumentCheckTest : public QObject {
    Q_OBJECT

private slots:
    void wholeFileHoldsEverything()
    {
        const DocumentCheck check = CheckDocument(defaultLines());
        QVERIFY(check.Whole());
        QVERIFY(!check.Partial());
        QVERIFY(check.damaged.isEmpty());
        QCOMPARE(check.records, ProfileRecords::Of(ProfileBlocks::All()));
        QCOMPARE(check.PartialNotice(QStringLiteral("site.pro")), QString());
    }

    void damagedLineIsNamed_data()
    {
        QTest::addColumn<int>("line");        // 1-based line replaced
        QTest::addColumn<QByteArray>("text"); // its new text ("" = cut the last byte off the original)
        QTest::addColumn<QString>("reason");

        QTest::newRow("point one byte short") << FirstPointLine << QByteArray()
                                              << "not a valid detection point record, point 1 keeps its default";
        QTest::newRow("config one byte short") << ConfigLine << QByteArray()
                                               << "not a valid configuration record, the configuration keeps its default";
        QTest::newRow("point bad digit") << FirstPointLine + 2 << QByteArray("G@3")
                                         << "not a valid detection point record, point 3 keeps its default";
        QTest::newRow("config bad digit") << ConfigLine << QByteArray("G@21")
                                          << "not a valid configuration record, the configuration keeps its default";
        QTest::newRow("message without terminator") << FirstMessageLine + 5 << messageLine(5, "414243")
                                                    << "not a valid text message record, message 5 keeps its default";
        QTest::newRow("message bad digit") << FirstMessageLine + 1 << messageLine(1, "4Z424300")
                                           << "not a valid text message record, message 1 keeps its default";
        QTest::newRow("unknown address") << FirstPointLine << QByteArray("send *E2P0801000102030405060708090A0B0C0D0E0F10111213")
                                         << "no record at address 0801, the line is not read";
        QTest::newRow("no address") << FirstPointLine << QByteArray("send *E2P08")
                                    << "no valid address after *E2P, the line is not read";
        QTest::newRow("send without command") << FirstPointLine << QByteArray("send")
                                              << "a \"send\" line with no command; the reader stops here and the "
                                                 "lines after it are not read";
    }
    void damagedLineIsNamed()
    {
        QFETCH(int, line);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        FileLines lines = defaultLines();
        QByteArray& changed = lines[line - 1];
        if (text.isEmpty()) { // one byte short: the last two digits of the record go
            const qsizetype comment = changed.indexOf("    #");
            changed = changed.left((comment < 0 ? changed.size() : comment) - 2);
        } else if (text.startsWith("G@")) { // one digit of the record's data made a "G"
            changed[int(sizeof("send *E2P0000") - 1) + text.mid(2).toInt()] = 'G';
        } else {
            changed = text;
        }
        const DocumentCheck check = CheckDocument(lines);
        QCOMPARE(check.damaged.size(), 1);
        QCOMPARE(check.damaged[0].number, line);
        QCOMPARE(check.damaged[0].reason, reason);
        QCOMPARE(check.DamagedLineTexts(QStringLiteral("site.pro")),
                 QStringList {QStringLiteral("site.pro line %1: %2").arg(line).arg(reason)});
        QVERIFY(!check.Whole());
    }

    // What the reader takes by its rules is no damage.
    void readerRulesStillLoad_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("text");
        const FileLines lines = defaultLines();
        QTest::newRow("lower case") << FirstPointLine << lines[FirstPointLine - 1].toLower();
        QTest::newRow("after the last digit") << FirstPointLine << lines[FirstPointLine - 1].left(
                                                     lines[FirstPointLine - 1].indexOf("    #")) + "ZZ";
        QTest::newRow("config short form") << ConfigLine << lines[ConfigLine - 1].left(9 + 4 + 38);
        QTest::newRow("message text after its end") << FirstMessageLine + 1 << messageLine(1, "414200GG");
        QTest::newRow("another command") << FirstPointLine << QByteArray("send *RST");
    }
    void readerRulesStillLoad()
    {
        QFETCH(int, line);
        QFETCH(QByteArray, text);
        FileLines lines = defaultLines();
        lines[line - 1] = text;
        const DocumentCheck check = CheckDocument(lines);
        QVERIFY2(check.damaged.isEmpty(), qPrintable(check.DamagedLineTexts(QStringLiteral("f")).join('\n')));
        QVERIFY(check.blocks.IsAll());
    }

    void sendWithoutCommandEndsTheHeldBlocks()
    {
        FileLines lines = defaultLines();
        lines[FirstPointLine - 1] = "send";
        const DocumentCheck check = CheckDocument(lines);
        QCOMPARE(check.stoppedAtLine, FirstPointLine);
        QCOMPARE(check.blocks, (ProfileBlocks {true, false, false}));
    }

    void partialFiles_data()
    {
        QTest::addColumn<ProfileBlocks>("kept");
        QTest::addColumn<QString>("notice");
        QTest::newRow("messages only") << ProfileBlocks {false, false, true}
                                       << "backup.pro holds only the text messages: the meter's configuration and "
                                          "detection points are kept";
        QTest::newRow("config only") << ProfileBlocks {true, false, false}
                                     << "backup.pro holds only the configuration: the meter's detection points and "
                                        "text messages are kept";
        QTest::newRow("no messages") << ProfileBlocks {true, true, false}
                                     << "backup.pro holds only the configuration and detection points: the meter's "
                                        "text messages is kept";
    }
    void partialFiles()
    {
        QFETCH(ProfileBlocks, kept);
        QFETCH(QString, notice);
        FileLines lines;
        int number = 0;
        for (const QByteArray& line : defaultLines()) {
            ++number;
            const bool config = number == ConfigLine;
            const bool point = number >= FirstPointLine && number < FirstPointLine + PointCount;
            const bool message = number >= FirstMessageLine && number < FirstMessageLine + MessageCount;
            if ((config && !kept.config) || (point && !kept.points) || (message && !kept.messages))
                continue;
            lines << line;
        }
        const DocumentCheck check = CheckDocument(lines);
        QCOMPARE(check.blocks, kept);
        QVERIFY(check.Partial());
        QVERIFY(check.damaged.isEmpty());
        QCOMPARE(check.PartialNotice(QStringLiteral("backup.pro")), notice);
    }

    void noProfileAtAll()
    {
        const DocumentCheck check = CheckDocument({"root:x:0:0:root:/root:/bin/bash", "# a comment", ""});
        QVERIFY(!check.HoldsProfile());
        QVERIFY(check.damaged.isEmpty());
    }
};

QTEST_APPLESS_MAIN(DocumentCheckTest)
#include "document_check_test.moc"
