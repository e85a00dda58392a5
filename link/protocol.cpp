// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/protocol.h"

QByteArray MemoryReadCommand(std::uint16_t address, int count)
{
    return QByteArray("*?E2P") + QByteArray::number(address, 16).rightJustified(4, '0').toUpper()
           + QByteArray::number(count & 0xFFF, 16).rightJustified(3, '0').toUpper();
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
