// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's received stream on any bytes: the real TerminalUtility on
// the console model, its main screen drawn, the input's bytes shown as the
// port's reads bring them, in the current mode. 0xFE starts a pair: 0xFE 0xFE
// is the byte 0xFE; 0xFE 0xFD ends a read (the next bytes come in another);
// 0xFE k with k one of "1234cClLxXhH" is that Alt key (port, CR->CR+LF, local
// echo, hex mode, help page); any other 0xFE k is k typed with local echo.
//
// Checked: the cursor stays inside the screen, below the header, after every
// read; the header rows are never overwritten (the port and status lines
// change only when their Alt key redraws them, the title and frame never);
// the help page changes only when it is shown; the last column of the
// received area stays empty; no console call fails.

#include "fuzz_check.h"

#include "tools/console.h"
#include "tools/terminal_utility.h"

#include <cstdint>

namespace {

constexpr int PortLineRow = 2;
constexpr int StatusLineRow = 3;

struct Screens {
    QList<QByteArray> mainRows;  // text and attributes of the header rows
    ConsoleScreenBuffer help;    // the whole help page
};

QList<QByteArray> RowsOf(const ConsoleScreenBuffer& buffer, int rows)
{
    QList<QByteArray> out;
    for (int y = 0; y < rows; ++y)
        out << buffer.RowText(y) + buffer.RowAttributes(y);
    return out;
}

bool IsAltKey(std::uint8_t k)
{
    return QByteArray("1234cClLxXhH").contains(char(k));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    Console console;
    TerminalUtility terminal(TerminalHost {}, console);
    FUZZ_CHECK(terminal.BeginConsole());
    terminal.DrawMainScreen();
    const ConsoleHandle main = console.MainScreenBuffer();
    const ConsoleHandle help = terminal.HelpScreen();
    const int rows = TerminalUtility::HeaderRows;

    // The screens as a fresh terminal draws them are the same for every input.
    static const Screens initial {RowsOf(console.Snapshot(main), rows), console.Snapshot(help)};
    Screens last = initial;
    // The header and the help page are compared around every Alt key and at
    // the end (received bytes never redraw them, so whatever broke them stays
    // broken until a redraw); the last column every few bytes (it scrolls
    // away); the cursor after every byte.
    const auto checkLastColumn = [&] {
        const ConsoleScreenBuffer screen = console.Snapshot(main);
        for (int y = rows; y < screen.Height(); ++y)
            FUZZ_CHECK(screen.Cell(screen.Width() - 1, y).character == ' ');
    };
    // withHelp: the help page too (only Alt+H redraws it).
    const auto checkScreens = [&](bool redrawn, bool withHelp) {
        checkLastColumn();
        const QList<QByteArray> mainRows = RowsOf(console.Snapshot(main), rows);
        for (int y = 0; y < rows; ++y) {
            if (!(redrawn && (y == PortLineRow || y == StatusLineRow)))
                FUZZ_CHECK(mainRows[y] == last.mainRows[y]);
        }
        last.mainRows = mainRows;
        if (withHelp) {
            ConsoleScreenBuffer helpPage = console.Snapshot(help);
            // The cursor and colour of the help page are not what it shows.
            helpPage.SetCursorPosition(last.help.Cursor());
            helpPage.SetTextAttribute(last.help.TextAttribute());
            if (!redrawn)
                FUZZ_CHECK(helpPage == last.help);
            last.help = helpPage;
        }
    };
    QByteArray read;
    int reads = 0;
    const auto showRead = [&] {
        if (read.isEmpty())
            return;
        terminal.ShowReceived(read.constData(), int(read.size()));
        read.clear();
        ConsoleScreenBufferInfo info;
        FUZZ_CHECK(console.GetScreenBufferInfo(main, &info));
        FUZZ_CHECK(info.cursor.x >= 0 && info.cursor.x < info.width);
        FUZZ_CHECK(info.cursor.y >= rows && info.cursor.y < info.height);
        FUZZ_CHECK(!terminal.ErrorFlag());
        if (++reads % 4 == 0)
            checkLastColumn();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFE || i + 1 == size) {
            read.append(char(data[i]));
            continue;
        }
        const std::uint8_t k = data[++i];
        if (k == 0xFE) {
            read.append(char(k));
        } else if (k == 0xFD) {
            showRead();
        } else if (IsAltKey(k)) {
            showRead();
            const bool helpKey = k == 'h' || k == 'H';
            checkScreens(false, helpKey);
            terminal.HandleAltKey(k);
            checkScreens(true, helpKey);
        } else {
            showRead();
            terminal.PutChar(k, TerminalUtility::AttrEcho);
        }
    }
    showRead();
    checkScreens(false, true);
    terminal.EndConsole();
    return 0;
}
