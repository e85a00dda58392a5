// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/hex.h"

#include "profile/profile_defaults.h"

#include <algorithm>
#include <array>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Up to `digits` hexadecimal digits from pos; stops at the end of the text or
// at the first character that is not a digit.
std::uint32_t readHex(const QByteArray& text, int pos, int digits)
{
    std::uint32_t value = 0;
    if (pos < 0)
        return 0;
    for (int i = 0; i < digits; ++i) {
        const qsizetype at = qsizetype(pos) + i;
        if (at >= text.size())
            break;
        const int d = hexDigit(text[at]);
        if (d < 0)
            break;
        value = (value << 4) | std::uint32_t(d);
    }
    return value;
}

} // namespace

std::uint8_t HexByte(const QByteArray& text, int pos)
{
    return std::uint8_t(readHex(text, pos, 2));
}

std::uint16_t HexWord(const QByteArray& text, int pos)
{
    return std::uint16_t(readHex(text, pos, 4));
}

std::uint32_t HexLong(const QByteArray& text, int pos)
{
    return readHex(text, pos, 8);
}

std::uint16_t SwapWord(std::uint16_t v)
{
    return std::uint16_t((v >> 8) | (v << 8));
}

std::uint32_t SwapLong(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

std::uint16_t MessageAddress(int i)
{
    // Fields lie back to back from 0x000D, each MaxLen + 1 bytes long; entry
    // MessageCount is the end of the region.
    static const std::array<std::uint16_t, MessageCount + 1> addresses = [] {
        std::array<std::uint16_t, MessageCount + 1> a{};
        a[0] = MessagesAddress;
        for (int j = 0; j < MessageCount; ++j)
            a[std::size_t(j) + 1] = std::uint16_t(a[std::size_t(j)] + DefaultMessageAt(j).maxLen + 1);
        return a;
    }();
    return addresses[std::size_t(std::clamp(i, 0, MessageCount))];
}
