// SPDX-License-Identifier: GPL-3.0-or-later
// The console screen model on any script of calls: a buffer of a size the
// input picks (1 to 48 columns, 1 to 24 rows), then writes (also the glyph
// runs the terminal writes in one go), cursor moves, fills and scrolls with
// the input's arguments. Coordinates are 16-bit, as a console's are; lengths
// 32-bit.
//
// Checked after every call: the cursor stays inside the buffer; a write rings
// once per BEL; a glyph run lands as a write of the same bytes would; a fill
// changes exactly the cells from its start on, row after row, up to its
// length or the buffer's end, and reports that count; a scroll matches the
// rule "the cells of the rectangle land with its top left on the destination,
// only cells inside the clip change, vacated cells get the fill", computed
// here cell by cell.

#include "fuzz_check.h"

#include "tools/console_screen_buffer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int Short()
    {
        const unsigned high = Byte();
        const unsigned low = Byte();
        return std::int16_t(std::uint16_t(high << 8 | low));
    }
    int Long()
    {
        const std::uint32_t high = std::uint16_t(Short());
        const std::uint32_t low = std::uint16_t(Short());
        return std::int32_t(high << 16 | low);
    }
    QByteArray Bytes(std::size_t n)
    {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        const QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

using Cells = std::vector<ConsoleCell>;

Cells CellsOf(const ConsoleScreenBuffer& b)
{
    Cells cells;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            cells.push_back(b.Cell(x, y));
    return cells;
}

void CheckFill(const Cells& before, const ConsoleScreenBuffer& after, int width, ConsoleCoord start, int length,
               bool ok, int written, bool character, quint8 value)
{
    const Cells now = CellsOf(after);
    const bool valid = start.x >= 0 && start.y >= 0 && start.x < width && start.y < after.Height() && length >= 0;
    FUZZ_CHECK(ok == valid);
    const int first = valid ? start.y * width + start.x : 0;
    const int count = valid ? int(std::min<qsizetype>(length, qsizetype(now.size()) - first)) : 0;
    FUZZ_CHECK(written == count);
    for (int i = 0; i < int(now.size()); ++i) {
        ConsoleCell expected = before[i];
        if (i >= first && i < first + count)
            (character ? expected.character : expected.attribute) = value;
        FUZZ_CHECK(now[i] == expected);
    }
}

void CheckScroll(const Cells& before, const ConsoleScreenBuffer& after, const ConsoleRect& scroll,
                 const ConsoleRect* clip, ConsoleCoord destination, ConsoleCell fill, bool ok)
{
    const int w = after.Width();
    const int h = after.Height();
    const int left = std::max(scroll.left, 0);
    const int top = std::max(scroll.top, 0);
    const int right = std::min(scroll.right, w - 1);
    const int bottom = std::min(scroll.bottom, h - 1);
    const Cells now = CellsOf(after);
    if (left > right || top > bottom) {
        FUZZ_CHECK(!ok && now == before);
        return;
    }
    FUZZ_CHECK(ok);
    // Where the part of the rectangle inside the buffer lands.
    const int dx = destination.x + (left - scroll.left);
    const int dy = destination.y + (top - scroll.top);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const ConsoleCell old = before[std::size_t(y * w + x)];
            ConsoleCell expected = old;
            const bool inClip = !clip || (x >= clip->left && x <= clip->right && y >= clip->top && y <= clip->bottom);
            if (inClip) {
                const int sx = x - dx + left;
                const int sy = y - dy + top;
                if (sx >= left && sx <= right && sy >= top && sy <= bottom)
                    expected = before[std::size_t(sy * w + sx)];
                else if (x >= left && x <= right && y >= top && y <= bottom)
                    expected = fill;
            }
            FUZZ_CHECK(now[std::size_t(y * w + x)] == expected);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    Input in(data, size);
    const int width = 1 + in.Byte() % 48;
    const int height = 1 + in.Byte() % 24;
    ConsoleScreenBuffer buffer(width, height, in.Byte());
    FUZZ_CHECK(buffer.Width() == width && buffer.Height() == height);

    for (int call = 0; call < 64 && !in.Empty(); ++call) {
        const Cells before = CellsOf(buffer);
        const int op = in.Byte() % 7;
        switch (op) {
        case 0: {
            const QByteArray text = in.Bytes(in.Byte());
            FUZZ_CHECK(buffer.Write(text) == int(text.count('\a')));
            break;
        }
        case 1: {
            const ConsoleCoord at {in.Short(), in.Short()};
            const ConsoleCoord was = buffer.Cursor();
            const bool ok = buffer.SetCursorPosition(at);
            FUZZ_CHECK(ok == buffer.Contains(at));
            FUZZ_CHECK(buffer.Cursor() == (ok ? at : was));
            break;
        }
        case 2:
        case 3: {
            const bool character = op == 2;
            const quint8 value = in.Byte();
            const int length = in.Long();
            const ConsoleCoord start {in.Short(), in.Short()};
            int written = -1;
            const bool ok = character ? buffer.FillCharacter(value, length, start, &written)
                                      : buffer.FillAttribute(value, length, start, &written);
            CheckFill(before, buffer, width, start, length, ok, written, character, value);
            break;
        }
        case 4: {
            const ConsoleRect scroll {in.Short(), in.Short(), in.Short(), in.Short()};
            const bool clipped = in.Byte() & 1;
            const ConsoleRect clip {in.Short(), in.Short(), in.Short(), in.Short()};
            const ConsoleCoord destination {in.Short(), in.Short()};
            const ConsoleCell fill {in.Byte(), in.Byte()};
            const bool ok = buffer.Scroll(scroll, clipped ? &clip : nullptr, destination, fill);
            CheckScroll(before, buffer, scroll, clipped ? &clip : nullptr, destination, fill, ok);
            break;
        }
        case 5: {
            // The terminal's fast path: glyphs only, up to the last column
            // but one, exactly as Write would put them.
            QByteArray glyphs = in.Bytes(in.Byte());
            for (char& c : glyphs) {
                if (std::uint8_t(c) < 0x20)
                    c = char(std::uint8_t(c) + 0x20);
            }
            ConsoleScreenBuffer written = buffer;
            written.Write(glyphs.left(std::max(0, width - 1 - buffer.Cursor().x)));
            buffer.WriteGlyphs(glyphs.constData(), int(glyphs.size()));
            FUZZ_CHECK(buffer == written);
            break;
        }
        default:
            buffer.SetTextAttribute(in.Byte());
            break;
        }
        FUZZ_CHECK(buffer.Contains(buffer.Cursor()));
    }
    return 0;
}
