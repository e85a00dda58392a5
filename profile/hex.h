// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdint>

// Hexadecimal fields of the memory images. Each reads up to 2, 4 or 8
// characters at pos (fewer where the text ends) as an unsigned number in
// either case, ending at the first non-digit; no leading digit reads as 0.
std::uint8_t HexByte(const QByteArray& text, int pos);
std::uint16_t HexWord(const QByteArray& text, int pos);
std::uint32_t HexLong(const QByteArray& text, int pos);

// Byte order between a value and its little-endian image in the text.
std::uint16_t SwapWord(std::uint16_t v);
std::uint32_t SwapLong(std::uint32_t v);

// A(i): start address of message i in the equipment memory (0x000D for 0).
// MessageAddress(52) is 0x037B, the end of the message region; indexes
// outside 0..52 are clamped into that range.
std::uint16_t MessageAddress(int i);
