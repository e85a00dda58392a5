// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/console_screen_buffer.h"

#include <algorithm>

ConsoleScreenBuffer::ConsoleScreenBuffer(int width, int height, quint8 attribute)
    : m_width(std::clamp(width, 1, ConsoleMaxSide)),
      m_height(std::clamp(height, 1, ConsoleMaxSide)),
      m_attribute(attribute),
      m_cells(qsizetype(m_width) * m_height, ConsoleCell{' ', attribute})
{
}

bool ConsoleScreenBuffer::Contains(ConsoleCoord at) const
{
    return at.x >= 0 && at.y >= 0 && at.x < m_width && at.y < m_height;
}

bool ConsoleScreenBuffer::SetCursorPosition(ConsoleCoord at)
{
    if (!Contains(at))
        return false;
    m_cursor = at;
    return true;
}

void ConsoleScreenBuffer::NextRow()
{
    m_cursor.x = 0;
    if (m_cursor.y < m_height - 1) {
        ++m_cursor.y;
        return;
    }
    const ConsoleRect all{0, 0, m_width - 1, m_height - 1};
    Scroll(all, nullptr, ConsoleCoord{0, -1}, ConsoleCell{' ', m_attribute});
}

int ConsoleScreenBuffer::Write(const QByteArray& bytes)
{
    int bells = 0;
    // One detach for the whole write; rows never move in memory.
    ConsoleCell* const cells = m_cells.data();
    for (const char c : bytes) {
        const auto byte = static_cast<quint8>(c);
        switch (byte) {
        case 0x07:
            ++bells;
            break;
        case 0x08:
            if (m_cursor.x > 0)
                --m_cursor.x;
            break;
        case 0x09:
            m_cursor.x = std::min((m_cursor.x / ConsoleTabWidth + 1) * ConsoleTabWidth, m_width - 1);
            break;
        case 0x0A:
            NextRow();
            break;
        case 0x0D:
            m_cursor.x = 0;
            break;
        default:
            cells[Index(m_cursor.x, m_cursor.y)] = ConsoleCell{byte, m_attribute};
            if (++m_cursor.x == m_width)
                NextRow();
            break;
        }
    }
    return bells;
}

void ConsoleScreenBuffer::WriteGlyphs(const char* bytes, int count)
{
    count = std::max(0, std::min(count, m_width - 1 - m_cursor.x));
    ConsoleCell* cell = m_cells.data() + Index(m_cursor.x, m_cursor.y);
    for (int i = 0; i < count; ++i)
        cell[i] = ConsoleCell{static_cast<quint8>(bytes[i]), m_attribute};
    m_cursor.x += count;
}

template <typename SetCell>
bool ConsoleScreenBuffer::Fill(int length, ConsoleCoord start, int* written, SetCell set)
{
    if (written)
        *written = 0;
    if (!Contains(start) || length < 0)
        return false;
    const int first = Index(start.x, start.y);
    const int count = std::min<int>(length, int(m_cells.size()) - first);
    for (int i = 0; i < count; ++i)
        set(m_cells[first + i]);
    if (written)
        *written = count;
    return true;
}

bool ConsoleScreenBuffer::FillCharacter(quint8 character, int length, ConsoleCoord start, int* written)
{
    return Fill(length, start, written, [character](ConsoleCell& cell) { cell.character = character; });
}

bool ConsoleScreenBuffer::FillAttribute(quint8 attribute, int length, ConsoleCoord start, int* written)
{
    return Fill(length, start, written, [attribute](ConsoleCell& cell) { cell.attribute = attribute; });
}

bool ConsoleScreenBuffer::Scroll(const ConsoleRect& scroll, const ConsoleRect* clip,
                                 ConsoleCoord destination, ConsoleCell fill)
{
    // The source as far as it lies inside the buffer.
    const int left = std::max(scroll.left, 0);
    const int top = std::max(scroll.top, 0);
    const int right = std::min(scroll.right, m_width - 1);
    const int bottom = std::min(scroll.bottom, m_height - 1);
    if (left > right || top > bottom)
        return false;

    // The terminal's scroll: whole rows of the buffer move up inside their
    // own rectangle. Rows are contiguous, so this is one move and one fill.
    if (clip && left == 0 && right == m_width - 1 && scroll.left == 0 && scroll.right == right
        && scroll.top == top && scroll.bottom == bottom && clip->left <= 0 && clip->right >= right
        && clip->top == top && clip->bottom == bottom && destination.x == 0 && destination.y <= top) {
        const int shift = top - destination.y;
        const int kept = std::max(0, bottom - top + 1 - shift);
        ConsoleCell* cells = m_cells.data();
        if (kept > 0)
            std::copy(cells + Index(0, top + shift), cells + Index(0, top + shift + kept), cells + Index(0, top));
        std::fill(cells + Index(0, top + kept), cells + Index(0, bottom + 1), fill);
        return true;
    }

    ConsoleRect bounds{0, 0, m_width - 1, m_height - 1};
    if (clip) {
        bounds.left = std::max(bounds.left, clip->left);
        bounds.top = std::max(bounds.top, clip->top);
        bounds.right = std::min(bounds.right, clip->right);
        bounds.bottom = std::min(bounds.bottom, clip->bottom);
    }
    const auto inBounds = [&bounds](int x, int y) {
        return x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
    };

    const int w = right - left + 1;
    const int h = bottom - top + 1;
    QList<ConsoleCell> source;
    source.reserve(qsizetype(w) * h);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            source.append(m_cells[Index(x, y)]);

    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (inBounds(x, y))
                m_cells[Index(x, y)] = fill;

    const int dx = destination.x + (left - scroll.left);
    const int dy = destination.y + (top - scroll.top);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inBounds(dx + x, dy + y))
                m_cells[Index(dx + x, dy + y)] = source[y * w + x];
    return true;
}

ConsoleCell ConsoleScreenBuffer::Cell(int x, int y) const
{
    if (!Contains(ConsoleCoord{x, y}))
        return ConsoleCell{};
    return m_cells[Index(x, y)];
}

QByteArray ConsoleScreenBuffer::Row(int y, quint8 ConsoleCell::*part) const
{
    QByteArray row;
    if (y < 0 || y >= m_height)
        return row;
    row.reserve(m_width);
    for (int x = 0; x < m_width; ++x)
        row.append(char(m_cells[Index(x, y)].*part));
    return row;
}

QByteArray ConsoleScreenBuffer::RowText(int y) const
{
    return Row(y, &ConsoleCell::character);
}

QByteArray ConsoleScreenBuffer::RowAttributes(int y) const
{
    return Row(y, &ConsoleCell::attribute);
}
