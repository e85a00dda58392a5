// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The equipment's command set as the program sends it, and the readers of
// the replies detection takes apart. The handshake itself is SerialPort's.

// Reply limits (characters) the callers pass to SerialPort::Query.
inline constexpr int NamQueryLimit = 32;    // "*?NAM", "*?VER"
inline constexpr int LongQueryLimit = 100;  // "*?E2P...", "*?REG00", "*?STT"

inline constexpr int ModelNameTextMax = 16;
inline constexpr int VersionTextMax = 18;
inline constexpr int MemoryReplyPrefix = 4;   // characters before the data of a memory read

// "*?E2P" + address as four and count as three upper-case hex digits.
QByteArray MemoryReadCommand(std::uint16_t address, int count);

// The start of the reply to a memory read, before its data digits.
inline constexpr const char* MemoryReplyStart = "*E2P";

// What a reply must be before anything is taken from it. The readers below
// and the profile's decoders keep their own rules; this only says whether
// the line is the kind of answer the command asks for.
struct ReplyForm {
    enum class Kind {
        Text,      // one line of printable text ("*?VER", "*?STT")
        Starred,   // printable text holding a "*" ("*?NAM")
        Memory,    // "*E2P" and exactly `digits` upper-case hexadecimal digits ("*?E2P")
        Register,  // printable, four upper-case hexadecimal digits from the fourth character on ("*?REG00")
    };
    Kind kind = Kind::Text;
    int digits = 0;
};
// The form of the reply to a memory read of count bytes: two digits a byte.
ReplyForm MemoryReplyForm(int count);

// Empty when reply (the line without its end; only printable characters
// reach it) has the form; otherwise why not, in words: "the reply had 38
// hexadecimal digits, 40 were asked for".
QString ReplyFormProblem(const QByteArray& reply, const ReplyForm& form);

// The model name in a reply to "*?NAM": after the first "*" one character,
// then an "A" and an "M" where they follow, then blanks are passed over; the
// name is what follows up to the next blank or the end, at most 16
// characters, in upper case. Empty when the reply holds no "*" (no answer).
QByteArray ModelNameFromReply(const QByteArray& reply);

// A reply to "*?VER": the number that starts at the first decimal digit
// (digits, and a point with digits after it), and the text from that digit
// to the end, at most 18 characters.
//
// A reply without a digit names no version: it records the number 0 and an
// empty text (hasNumber false). 0 is below every version limit, so a caller
// that warns about old versions warns about this unknown one too, and the
// log shows no made-up version text.
struct EquipmentVersion {
    QByteArray text;
    float number = 0.0f;
    bool hasNumber = false;
};
EquipmentVersion VersionFromReply(const QByteArray& reply);
