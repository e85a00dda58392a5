// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/pro_line.h"

namespace {

bool isFirstWordDelimiter(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(';
}

bool isSecondWordDelimiter(char c)
{
    return isFirstWordDelimiter(c) || c == ',' || c == ')';
}

// Skips delimiters from pos, then takes the word up to the next delimiter.
template <typename Delimiter>
QByteArray takeWord(const QByteArray& text, qsizetype& pos, Delimiter isDelimiter)
{
    while (pos < text.size() && isDelimiter(text[pos]))
        ++pos;
    const qsizetype start = pos;
    while (pos < text.size() && !isDelimiter(text[pos]))
        ++pos;
    return text.mid(start, pos - start);
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

ProLine ProLine::Split(const QByteArray& line)
{
    ProLine result;

    // A LF ends the line; so does a zero byte, as in the equipment's own texts.
    qsizetype end = line.size();
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\n' || line[i] == '\0') {
            end = i;
            break;
        }
    }
    qsizetype pos = 0;
    while (pos < end && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= end || line[pos] == '#')
        return result;

    QByteArray text = line.mid(pos, end - pos);
    for (char& c : text)
        c = asciiUpper(c);

    pos = 0;
    if (takeWord(text, pos, isFirstWordDelimiter) != "SEND")
        return result;
    if (pos < text.size())
        ++pos; // past the delimiter that ended "SEND"
    const QByteArray word = takeWord(text, pos, isSecondWordDelimiter);
    if (word.isEmpty() || word.startsWith('#')) {
        result.kind = Kind::Incomplete;
        return result;
    }
    result.kind = word.startsWith("*E2P") ? Kind::Data : Kind::OtherCommand;
    result.word = word;
    return result;
}
