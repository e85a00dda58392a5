#include "app/equipment_replies.h"

#include "profile/detected_model_source.h"

namespace {

const char* const ModelTable[KnownModelCount] = {
    "QUARTEL-1", "QUARTEL-1B", "QUARTEL-1+", "QUARTEL-3", "QUARTEL-3S",
    "QUARTEL-3+", "QUARTEL-3C+", "QUARTEL-7", "TALVIN-1", "TALVIN-1+",
    "RX-530", "BRAMBLEON", "KESTRALIN", "ORVAN", "KESTRALIN+",
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

} // namespace

std::optional<QByteArray> ParseModelName(const QByteArray& reply)
{
    const qsizetype star = reply.indexOf('*');
    if (star < 0)
        return std::nullopt;
    qsizetype pos = star + 1;
    if (pos < reply.size())
        ++pos; // the command letter after the star
    if (pos < reply.size() && reply[pos] == 'A')
        ++pos;
    if (pos < reply.size() && reply[pos] == 'M')
        ++pos;
    while (pos < reply.size() && reply[pos] == ' ')
        ++pos;
    QByteArray name;
    while (pos < reply.size() && reply[pos] != ' ' && name.size() < ModelNameMaxLen)
        name.append(upperAscii(reply[pos++]));
    return name;
}

std::optional<VersionReply> ParseVersion(const QByteArray& reply)
{
    qsizetype start = 0;
    while (start < reply.size() && !isDigit(reply[start]))
        ++start;
    if (start >= reply.size())
        return std::nullopt;
    qsizetype end = start;
    while (end < reply.size() && isDigit(reply[end]))
        ++end;
    if (end < reply.size() && reply[end] == '.') {
        ++end;
        while (end < reply.size() && isDigit(reply[end]))
            ++end;
    }
    VersionReply version;
    version.number = float(reply.mid(start, end - start).toDouble()); // C locale: '.' is the separator
    version.text = reply.mid(start, VersionTextMaxLen);
    return version;
}

int ModelCodeOf(const QByteArray& name)
{
    for (int code = 0; code < KnownModelCount; ++code) {
        if (name == ModelTable[code])
            return code;
    }
    return ModelUnknown;
}

const char* KnownModelName(int code)
{
    return (code >= 0 && code < KnownModelCount) ? ModelTable[code] : nullptr;
}
