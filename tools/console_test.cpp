// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/console.h"
#include "tools/console_screen_buffer.h"
#include "tools/cp437.h"

#include <QtTest>

#include "link/serial_device.h"

namespace {

QByteArray Trimmed(const QByteArray& row)
{
    QByteArray r = row;
    while (r.endsWith(' '))
        r.chop(1);
    return r;
}

QList<QByteArray> Rows(const ConsoleScreenBuffer& buffer)
{
    QList<QByteArray> rows;
    for (int y = 0; y < buffer.Height(); ++y)
        rows.append(Trimmed(buffer.RowText(y)));
    return rows;
}

// Whether the console's input flag is raised (a readable descriptor on
// POSIX, a signalled event on Windows).
bool Readable(WaitHandle handle)
{
    return WaitHandleSignalled(handle);
}

} // namespace

class ConsoleTest : public QObject {
    Q_OBJECT

private slots:
    void write_data();
    void write();
    void fill_data();
    void fill();
    void scroll_data();
    void scroll();
    void cursorOutsideBufferFails();
    void callsFailWhileNotAllocated();
    void inputQueueAndWaitDescriptor();
    void closeRequestSurvivesFlush();
    void lastContentStaysAfterFree();
    void codePage437();
};

void ConsoleTest::write_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("rows");
    QTest::addColumn<int>("cursorX");
    QTest::addColumn<int>("cursorY");
    QTest::addColumn<int>("bells");

    using L = QList<QByteArray>;
    QTest::newRow("plain") << 8 << 2 << QByteArray("AB") << L{"AB", ""} << 2 << 0 << 0;
    QTest::newRow("wraps at the row end") << 4 << 3 << QByteArray("ABCDE") << L{"ABCD", "E", ""} << 1 << 1 << 0;
    QTest::newRow("last cell written moves to next row")
        << 4 << 3 << QByteArray("ABCD") << L{"ABCD", "", ""} << 0 << 1 << 0;
    QTest::newRow("scrolls the whole buffer at its end")
        << 4 << 2 << QByteArray("ABCDEFGHI") << L{"EFGH", "I"} << 1 << 1 << 0;
    QTest::newRow("CR returns to column 0") << 8 << 2 << QByteArray("AB\rC") << L{"CB", ""} << 1 << 0 << 0;
    QTest::newRow("LF starts the next row") << 8 << 2 << QByteArray("AB\nC") << L{"AB", "C"} << 1 << 1 << 0;
    QTest::newRow("BS steps back") << 8 << 2 << QByteArray("AB\bC") << L{"AC", ""} << 2 << 0 << 0;
    QTest::newRow("BS stops at column 0") << 8 << 2 << QByteArray("\bA") << L{"A", ""} << 1 << 0 << 0;
    QTest::newRow("TAB to the next stop") << 20 << 2 << QByteArray("A\tB") << L{"A       B", ""} << 9 << 0 << 0;
    QTest::newRow("TAB stops at the last column") << 10 << 2 << QByteArray("ABCDEFGHI\t") << L{"ABCDEFGHI", ""} << 9
                                                  << 0 << 0;
    QTest::newRow("BEL rings, writes nothing") << 8 << 2 << QByteArray("A\aB") << L{"AB", ""} << 2 << 0 << 1;
    QTest::newRow("other control bytes show glyphs")
        << 8 << 2 << QByteArray("\x02\x1b", 2) << L{QByteArray("\x02\x1b", 2), ""} << 2 << 0 << 0;
}

void ConsoleTest::write()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, rows);
    QFETCH(int, cursorX);
    QFETCH(int, cursorY);
    QFETCH(int, bells);

    ConsoleScreenBuffer buffer(width, height);
    buffer.SetTextAttribute(0x1E);
    QCOMPARE(buffer.Write(bytes), bells);
    QCOMPARE(Rows(buffer), rows);
    QCOMPARE(buffer.Cursor(), (ConsoleCoord{cursorX, cursorY}));
    QCOMPARE(buffer.Cell(0, 0).attribute, quint8(0x1E));
}

void ConsoleTest::fill_data()
{
    QTest::addColumn<int>("startX");
    QTest::addColumn<int>("startY");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("written");
    QTest::addColumn<QByteArray>("row0");
    QTest::addColumn<QByteArray>("row1");

    QTest::newRow("inside a row") << 1 << 0 << 2 << true << 2 << QByteArray(".**.") << QByteArray("....");
    QTest::newRow("runs on into the next row") << 2 << 0 << 4 << true << 4 << QByteArray("..**") << QByteArray("**..");
    QTest::newRow("stops at the buffer end") << 2 << 1 << 10 << true << 2 << QByteArray("....") << QByteArray("..**");
    QTest::newRow("start outside fails") << 4 << 0 << 1 << false << 0 << QByteArray("....") << QByteArray("....");
    QTest::newRow("start below fails") << 0 << 2 << 1 << false << 0 << QByteArray("....") << QByteArray("....");
}

void ConsoleTest::fill()
{
    QFETCH(int, startX);
    QFETCH(int, startY);
    QFETCH(int, length);
    QFETCH(bool, ok);
    QFETCH(int, written);
    QFETCH(QByteArray, row0);
    QFETCH(QByteArray, row1);

    ConsoleScreenBuffer buffer(4, 2);
    QVERIFY(buffer.FillCharacter('.', 8, ConsoleCoord{0, 0}));
    int count = -1;
    QCOMPARE(buffer.FillCharacter('*', length, ConsoleCoord{startX, startY}, &count), ok);
    QCOMPARE(count, written);
    QCOMPARE(buffer.RowText(0), row0);
    QCOMPARE(buffer.RowText(1), row1);

    // The attribute fill covers the same cells and leaves the characters.
    ConsoleScreenBuffer colours(4, 2);
    QVERIFY(colours.FillCharacter('.', 8, ConsoleCoord{0, 0}));
    QCOMPARE(colours.FillAttribute(0x3F, length, ConsoleCoord{startX, startY}, &count), ok);
    QCOMPARE(count, written);
    QCOMPARE(colours.RowText(0), QByteArray("...."));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool filled = (y == 0 ? row0 : row1).at(x) == '*';
            QCOMPARE(colours.Cell(x, y).attribute, filled ? quint8(0x3F) : ConsoleDefaultAttribute);
        }
}

void ConsoleTest::scroll_data()
{
    QTest::addColumn<ConsoleRect>("rect");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<ConsoleCoord>("destination");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<QByteArray>>("rows");

    using L = QList<QByteArray>;
    // Rows start as "0000", "1111", ... "5555".
    QTest::newRow("area below a header, clipped to itself")
        << ConsoleRect{0, 2, 3, 5} << true << ConsoleCoord{0, 1} << true << L{"0000", "1111", "3333", "4444", "5555", "----"};
    QTest::newRow("unclipped overwrites the row above")
        << ConsoleRect{0, 2, 3, 5} << false << ConsoleCoord{0, 1} << true << L{"0000", "2222", "3333", "4444", "5555", "----"};
    QTest::newRow("columns only") << ConsoleRect{1, 0, 2, 0} << false << ConsoleCoord{2, 0} << true
                                  << L{"0-00", "1111", "2222", "3333", "4444", "5555"};
    QTest::newRow("down by one") << ConsoleRect{0, 0, 3, 1} << false << ConsoleCoord{0, 1} << true
                                 << L{"----", "0000", "1111", "3333", "4444", "5555"};
    QTest::newRow("outside the buffer fails") << ConsoleRect{5, 0, 8, 2} << false << ConsoleCoord{0, 0} << false
                                              << L{"0000", "1111", "2222", "3333", "4444", "5555"};
}

void ConsoleTest::scroll()
{
    QFETCH(ConsoleRect, rect);
    QFETCH(bool, clipped);
    QFETCH(ConsoleCoord, destination);
    QFETCH(bool, ok);
    QFETCH(QList<QByteArray>, rows);

    ConsoleScreenBuffer buffer(4, 6);
    for (int y = 0; y < 6; ++y)
        QVERIFY(buffer.FillCharacter(char('0' + y), 4, ConsoleCoord{0, y}));
    QCOMPARE(buffer.Scroll(rect, clipped ? &rect : nullptr, destination, ConsoleCell{'-', 0x03}), ok);
    QCOMPARE(Rows(buffer), rows);
}

void ConsoleTest::cursorOutsideBufferFails()
{
    Console console(10, 5);
    QVERIFY(console.Allocate());
    const ConsoleHandle out = console.MainScreenBuffer();
    QVERIFY(console.SetCursorPosition(out, ConsoleCoord{9, 4}));
    QVERIFY(!console.SetCursorPosition(out, ConsoleCoord{10, 0}));
    QCOMPARE(console.LastError(), ConsoleErrorInvalidParameter);
    QVERIFY(!console.SetCursorPosition(out, ConsoleCoord{0, -1}));
    ConsoleScreenBufferInfo info;
    QVERIFY(console.GetScreenBufferInfo(out, &info));
    QCOMPARE(info.cursor, (ConsoleCoord{9, 4}));
    QVERIFY(!console.ScrollScreenBuffer(out, ConsoleRect{20, 20, 30, 30}, nullptr, ConsoleCoord{}, ConsoleCell{}));
    QCOMPARE(console.LastError(), ConsoleErrorInvalidParameter);
}

void ConsoleTest::callsFailWhileNotAllocated()
{
    Console console;
    ConsoleHandle in = 0;
    ConsoleHandle out = 0;
    QVERIFY(!console.GetStandardHandles(&in, &out));
    QCOMPARE(console.LastError(), ConsoleErrorInvalidHandle);
    QVERIFY(!console.Free());
    QCOMPARE(console.LastError(), ConsoleErrorInvalidHandle);
    QVERIFY(!console.Write(console.MainScreenBuffer(), "x"));

    QVERIFY(console.Allocate());
    QVERIFY(!console.Allocate());
    QCOMPARE(console.LastError(), ConsoleErrorAccessDenied);
    QVERIFY(console.GetStandardHandles(&in, &out));
    QVERIFY(in != out);
    quint32 mode = 0;
    QVERIFY(console.GetMode(in, &mode));
    QCOMPARE(mode, ConsoleDefaultInputMode);
    QVERIFY(!console.GetMode(out, &mode)); // an output handle has no input mode
    const ConsoleHandle help = console.CreateScreenBuffer();
    QVERIFY(help != ConsoleInvalidHandle && help != out);
    QVERIFY(console.SetActiveScreenBuffer(help));
    QCOMPARE(console.ActiveScreenBuffer(), help);
    QVERIFY(!console.SetActiveScreenBuffer(99));
    QVERIFY(console.Free());
    QVERIFY(!console.IsAllocated());
}

void ConsoleTest::inputQueueAndWaitDescriptor()
{
    Console console;
    QVERIFY(console.Allocate());
    ConsoleHandle in = 0;
    ConsoleHandle out = 0;
    QVERIFY(console.GetStandardHandles(&in, &out));
    const WaitHandle fd = console.InputWaitDescriptor();
    QVERIFY(!Readable(fd));

    console.PushInput(ConsoleInputEvent::KeyPress('a'));
    console.PushInput(ConsoleInputEvent::KeyPress('q', true));
    QVERIFY(Readable(fd));
    ConsoleInputEvent event;
    QVERIFY(console.PeekInput(&event));
    QCOMPARE(event.character, quint8('a'));
    QVERIFY(console.ReadInput(&event));
    QCOMPARE(event.character, quint8('a'));
    QVERIFY(Readable(fd));
    QVERIFY(console.ReadInput(&event));
    QVERIFY(event.alt);
    QVERIFY(!Readable(fd));
    QVERIFY(!console.PeekInput(&event));

    console.PushInput(ConsoleInputEvent::KeyPress('b'));
    QVERIFY(console.FlushInput(in));
    QVERIFY(!Readable(fd));
    QVERIFY(!console.PeekInput(&event));
}

void ConsoleTest::closeRequestSurvivesFlush()
{
    Console console;
    QVERIFY(console.Allocate());
    ConsoleHandle in = 0;
    ConsoleHandle out = 0;
    QVERIFY(console.GetStandardHandles(&in, &out));
    console.RequestClose();
    QVERIFY(console.FlushInput(in));
    QVERIFY(console.CloseRequested());
    QVERIFY(Readable(console.InputWaitDescriptor()));
    QVERIFY(console.Free());
    QVERIFY(console.Allocate());
    QVERIFY(!console.CloseRequested());
    QVERIFY(!Readable(console.InputWaitDescriptor()));
}

void ConsoleTest::lastContentStaysAfterFree()
{
    Console console(20, 4);
    QVERIFY(console.Allocate());
    QVERIFY(console.Write(console.MainScreenBuffer(), "hello"));
    QVERIFY(console.Free());
    QCOMPARE(console.ActiveSnapshot().RowText(0).left(5), QByteArray("hello"));
    QVERIFY(console.Allocate()); // a new console starts blank
    QCOMPARE(Trimmed(console.ActiveSnapshot().RowText(0)), QByteArray());
}

void ConsoleTest::codePage437()
{
    QCOMPARE(Cp437ToUnicode(0xC9), u'\u2554');
    QCOMPARE(Cp437ToUnicode(0xBB), u'\u2557');
    QCOMPARE(Cp437ToUnicode(0xC8), u'\u255A');
    QCOMPARE(Cp437ToUnicode(0xBC), u'\u255D');
    QCOMPARE(Cp437ToUnicode(0xCD), u'\u2550');
    QCOMPARE(Cp437ToUnicode(0xBA), u'\u2551');
    QCOMPARE(Cp437ToUnicode('A'), u'A');
    QCOMPARE(Cp437ToUnicode(0x02), u'\u263B');
    QCOMPARE(Cp437ToUnicode(0x82), u'\u00E9');
    QCOMPARE(Cp437ToUnicode(0xFF), u'\u00A0');
    for (int b = 0x80; b <= 0xFF; ++b)
        QCOMPARE(UnicodeToCp437(Cp437ToUnicode(quint8(b))), quint8(b));
    QCOMPARE(UnicodeToCp437(u'\u20AC'), quint8(0)); // no euro sign in the page
    QCOMPARE(UnicodeToCp437(u'\r'), quint8(0x0D));
}

QTEST_APPLESS_MAIN(ConsoleTest)
#include "console_test.moc"
