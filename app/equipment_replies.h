#pragma once

#include <QByteArray>

#include <optional>

// What detection takes from the equipment's answers to "*?NAM" and "*?VER",
// and the table of the models this program knows.
inline constexpr int ModelNameMaxLen = 16;
inline constexpr int VersionTextMaxLen = 18;
inline constexpr int KnownModelCount = 15;   // codes 0..14; 15 = not accepted
inline constexpr float CBandVersionLimit = 3.4f;

struct VersionReply {
    float number = 0.0f;
    QByteArray text;   // from the first digit on, at most VersionTextMaxLen
};

// "*NAM KESTRALIN+" -> "KESTRALIN+": after the first "*" one character, an
// optional "A", an optional "M" and blanks are skipped; up to 16 characters
// to the next blank, upper-cased. No "*" in the reply: no answer.
std::optional<QByteArray> ParseModelName(const QByteArray& reply);

// The number that starts at the reply's first decimal digit, and the text
// from there; no digit: no answer.
std::optional<VersionReply> ParseVersion(const QByteArray& reply);

// Position of the name in the model table, exact whole-name match; 15 when
// the name is not there.
int ModelCodeOf(const QByteArray& name);
const char* KnownModelName(int code);   // nullptr outside 0..14
