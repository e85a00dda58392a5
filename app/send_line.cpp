#include "app/send_line.h"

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

QByteArray upperAscii(QByteArray text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

} // namespace

SendLine ClassifySendLine(const QByteArray& line)
{
    SendLine result;
    QByteArray text = line;
    const qsizetype lf = text.indexOf('\n');
    if (lf >= 0)
        text.truncate(lf);
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (pos >= text.size() || text[pos] == '#')
        return result;
    text = upperAscii(text.mid(pos));

    pos = 0;
    if (takeWord(text, pos, isFirstWordDelimiter) != "SEND")
        return result;
    if (pos < text.size())
        ++pos; // past the delimiter that ended "SEND"
    const QByteArray command = takeWord(text, pos, isSecondWordDelimiter);
    if (command.isEmpty() || command.startsWith('#')) {
        result.kind = SendLine::Kind::Incomplete;
        return result;
    }
    if (command.startsWith("*E2P")) {
        result.kind = SendLine::Kind::Command;
        result.command = command;
    }
    return result;
}
