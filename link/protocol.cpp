// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/protocol.h"

QByteArray MemoryReadCommand(std::uint16_t address, int count)
{
    return QByteArray("*?E2P") + QByteArray::number(address, 16).rightJustified(4, '0').toUpper()
           + QByteArray::number(count & 0xFFF, 16).rightJustified(3, '0').toUpper();
}

namespace {

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsHexDigit(char c)
{
    return IsUpperHex(c) || (c >= 'a' && c <= 'f');
}

// "character 9 is "z"": positions count from 1, as an editor shows them.
QString CharacterAt(const QByteArray& reply, qsizetype at)
{
    return QStringLiteral("character %1 is \"%2\"").arg(at + 1).arg(QLatin1Char(reply.at(at)));
}

} // namespace

ReplyForm MemoryReplyForm(int count)
{
    return ReplyForm {ReplyForm::Kind::Memory, 2 * count};
}

QString ReplyFormProblem(const QByteArray& reply, const ReplyForm& form)
{
    if (reply.isEmpty())
        return QStringLiteral("the reply was empty");
    switch (form.kind) {
    case ReplyForm::Kind::Text:
        return QString();
    case ReplyForm::Kind::Starred:
        return reply.contains('*') ? QString() : QStringLiteral("the reply holds no \"*\"");
    case ReplyForm::Kind::Register:
        for (qsizetype at = 3; at < 7; ++at) {
            if (at >= reply.size())
                return QStringLiteral("the reply had %1 characters, the register value needs 7").arg(reply.size());
            if (!IsUpperHex(reply.at(at)))
                return QStringLiteral("%1, not an upper-case hexadecimal digit").arg(CharacterAt(reply, at));
        }
        return QString();
    case ReplyForm::Kind::Memory:
        break;
    }
    const QByteArray start(MemoryReplyStart);
    if (!reply.startsWith(start))
        return QStringLiteral("the reply does not start with \"%1\"").arg(QLatin1String(start));
    const QByteArray data = reply.mid(start.size());
    qsizetype digits = 0;
    for (qsizetype at = 0; at < data.size(); ++at) {
        const char c = data.at(at);
        if (IsUpperHex(c)) {
            ++digits;
            continue;
        }
        if (IsHexDigit(c))
            return QStringLiteral("%1: hexadecimal digits come in upper case")
                .arg(CharacterAt(reply, start.size() + at));
        return QStringLiteral("%1, not a hexadecimal digit").arg(CharacterAt(reply, start.size() + at));
    }
    if (digits != form.digits)
        return QStringLiteral("the reply had %1 hexadecimal digits, %2 were asked for").arg(digits).arg(form.digits);
    return QString();
}

QByteArray ModelNameFromReply(const QByteArray& reply)
{
    qsizetype pos = reply.indexOf('*');
    if (pos < 0)
        return QByteArray();
    pos += 2; // the star and the character after it
    if (pos < reply.size() && reply.at(pos) == 'A')
        ++pos;
    if (pos < reply.size() && reply.at(pos) == 'M')
        ++pos;
    while (pos < reply.size() && reply.at(pos) == ' ')
        ++pos;
    QByteArray name;
    while (pos < reply.size() && reply.at(pos) != ' ' && name.size() < ModelNameTextMax)
        name.append(reply.at(pos++));
    return name.toUpper();
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

EquipmentVersion VersionFromReply(const QByteArray& reply)
{
    EquipmentVersion version;
    qsizetype start = 0;
    while (start < reply.size() && !IsDigit(reply.at(start)))
        ++start;
    if (start >= reply.size())
        return version;
    // The number is read here, independent of the user's locale: digits, and
    // a decimal point only when a digit follows it.
    qsizetype end = start;
    while (end < reply.size() && IsDigit(reply.at(end)))
        ++end;
    if (end + 1 < reply.size() && reply.at(end) == '.' && IsDigit(reply.at(end + 1))) {
        ++end;
        while (end < reply.size() && IsDigit(reply.at(end)))
            ++end;
    }
    version.number = reply.mid(start, end - start).toFloat();
    version.hasNumber = true;
    version.text = reply.mid(start, VersionTextMax);
    return version;
}
