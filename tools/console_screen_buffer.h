// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// One character cell of a text console: a code-page-437 byte and its
// attribute (low four bits foreground, high four bits background, 8 = bright).
struct ConsoleCell {
    quint8 character = ' ';
    quint8 attribute = 0x07;
    bool operator==(const ConsoleCell&) const = default;
};

struct ConsoleCoord {
    int x = 0;
    int y = 0;
    bool operator==(const ConsoleCoord&) const = default;
};

// Inclusive cell rectangle, as console scroll calls take it.
struct ConsoleRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline constexpr int ConsoleDefaultWidth = 80;
inline constexpr int ConsoleDefaultHeight = 25;
inline constexpr quint8 ConsoleDefaultAttribute = 0x07;
inline constexpr int ConsoleTabWidth = 8;
inline constexpr int ConsoleMaxSide = 1000;

// The system error codes console calls report.
inline constexpr int ConsoleErrorAccessDenied = 5;
inline constexpr int ConsoleErrorInvalidHandle = 6;
inline constexpr int ConsoleErrorInvalidParameter = 87;

// A console screen buffer: a grid of cells, a cursor and the attribute that
// written text takes. Plain value type; Console makes it shareable.
class ConsoleScreenBuffer {
public:
    explicit ConsoleScreenBuffer(int width = ConsoleDefaultWidth, int height = ConsoleDefaultHeight,
                                 quint8 attribute = ConsoleDefaultAttribute);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    ConsoleCoord Cursor() const { return m_cursor; }
    quint8 TextAttribute() const { return m_attribute; }
    bool Contains(ConsoleCoord at) const;

    // False (and nothing moves) outside the buffer.
    bool SetCursorPosition(ConsoleCoord at);
    void SetTextAttribute(quint8 attribute) { m_attribute = attribute; }

    // Writes at the cursor with the console's processed output: BEL rings,
    // BS steps back, TAB goes to the next tab stop, CR goes to column 0, LF
    // to the start of the next row; every other byte shows its glyph. Output
    // wraps at the end of a row and scrolls the whole buffer at its end.
    // Returns how many times the bell rang.
    int Write(const QByteArray& bytes);
    // What Write does with bytes that are all glyphs (0x20 and above) and
    // end before the row does: cells set, the cursor moved on.
    void WriteGlyphs(const char* bytes, int count);

    // Run-length fills from start, row after row, up to the buffer's end.
    // False when start is outside the buffer or length is negative.
    bool FillCharacter(quint8 character, int length, ConsoleCoord start, int* written = nullptr);
    bool FillAttribute(quint8 attribute, int length, ConsoleCoord start, int* written = nullptr);

    // Moves the cells of scroll so that its top left lands on destination;
    // only cells inside clip (when given) change; vacated cells get fill.
    // False when scroll does not overlap the buffer.
    bool Scroll(const ConsoleRect& scroll, const ConsoleRect* clip, ConsoleCoord destination,
                ConsoleCell fill);

    bool operator==(const ConsoleScreenBuffer&) const = default;

    ConsoleCell Cell(int x, int y) const;
    QByteArray RowText(int y) const;
    QByteArray RowAttributes(int y) const;

private:
    int Index(int x, int y) const { return y * m_width + x; }
    void NextRow();
    // Applies set to length cells from start (run-length, row after row).
    template <typename SetCell>
    bool Fill(int length, ConsoleCoord start, int* written, SetCell set);
    QByteArray Row(int y, quint8 ConsoleCell::*part) const;

    int m_width;
    int m_height;
    ConsoleCoord m_cursor;
    quint8 m_attribute;
    QList<ConsoleCell> m_cells;
};
