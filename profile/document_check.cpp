// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/document_check.h"

#include "profile/hex.h"
#include "profile/pro_line.h"
#include "profile/tprofile.h"

namespace {

// The digits each decoder reads (see TProfile::ApplyMemoryImage).
constexpr int ConfigShortDigits = 38;
constexpr int ConfigDigits = 44;
constexpr int PointDigits = 40;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool allHex(const QByteArray& text, qsizetype count)
{
    if (text.size() < count)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (!isHexDigit(text[i]))
            return false;
    }
    return true;
}

// The record an address names, as the decoders tell it.
struct RecordAt {
    enum class Kind { None, Config, Point, Message } kind = Kind::None;
    int index = 0;
};

RecordAt recordAt(std::uint16_t address)
{
    if (address >= ConfigAddress)
        return address == ConfigAddress ? RecordAt {RecordAt::Kind::Config, 0} : RecordAt {};
    if (address >= PointsAddress) {
        const int k = (address - PointsAddress) / PointSize;
        if (k < PointCount && address == PointsAddress + PointSize * k)
            return {RecordAt::Kind::Point, k};
        return {};
    }
    for (int i = 0; i < MessageCount; ++i) {
        if (MessageAddress(i) == address)
            return {RecordAt::Kind::Message, i};
    }
    return {};
}

QString invalidRecord(const RecordAt& record)
{
    switch (record.kind) {
    case RecordAt::Kind::Config:
        return QStringLiteral("not a valid configuration record, the configuration keeps its default");
    case RecordAt::Kind::Point:
        return QStringLiteral("not a valid detection point record, point %1 keeps its default").arg(record.index + 1);
    case RecordAt::Kind::Message:
        return QStringLiteral("not a valid text message record, message %1 keeps its default").arg(record.index);
    case RecordAt::Kind::None:
        break;
    }
    return QString();
}

// The digits of a record that decodes, checked: the decoders read a digit
// that is none as the end of the number, so "1G" stores 1. Such a line
// loads, but not with what its writer meant.
bool digitsSound(const RecordAt& record, const QByteArray& hex)
{
    switch (record.kind) {
    case RecordAt::Kind::Config:
        return allHex(hex, hex.size() == ConfigShortDigits ? ConfigShortDigits : ConfigDigits);
    case RecordAt::Kind::Point:
        return allHex(hex, PointDigits);
    case RecordAt::Kind::Message:
        // Up to and with the terminating zero byte.
        for (qsizetype j = 0; 2 * j + 1 < hex.size(); ++j) {
            if (!isHexDigit(hex[2 * j]) || !isHexDigit(hex[2 * j + 1]))
                return false;
            if (HexByte(hex, int(2 * j)) == 0)
                return true;
        }
        return true;
    case RecordAt::Kind::None:
        break;
    }
    return true;
}

} // namespace

DocumentCheck DocumentCheck::WholeProfile()
{
    return Of(ProfileBlocks::All());
}

DocumentCheck DocumentCheck::Of(ProfileBlocks blocks)
{
    DocumentCheck check;
    check.blocks = blocks;
    check.records = ProfileRecords::Of(blocks);
    return check;
}

QStringList DocumentCheck::DamagedLineTexts(const QString& shownName) const
{
    QStringList texts;
    for (const DamagedLine& line : damaged)
        texts << QStringLiteral("%1 line %2: %3").arg(shownName).arg(line.number).arg(line.reason);
    return texts;
}

QByteArray AsReadLine(std::uint16_t address, const QByteArray& hexData)
{
    return "send *E2P" + QByteArray::number(address, 16).toUpper().rightJustified(4, '0') + hexData.toUpper() + "    "
        + AsReadMark;
}

namespace {

// The address of a data line, or -1.
int dataAddress(const QByteArray& line)
{
    const ProLine words = ProLine::Split(line);
    if (words.kind != ProLine::Kind::Data || words.word.size() < 8)
        return -1;
    return HexWord(words.word, 4);
}

} // namespace

void KeepRecordsAsRead(FileLines& lines, const FileLines& asRead)
{
    for (const QByteArray& kept : asRead) {
        const int address = dataAddress(kept);
        for (QByteArray& line : lines) {
            if (address >= 0 && dataAddress(line) == address) {
                line = kept;
                break;
            }
        }
    }
}

QString BlocksPhrase(ProfileBlocks blocks)
{
    QStringList names;
    if (blocks.config)
        names << QStringLiteral("configuration");
    if (blocks.points)
        names << QStringLiteral("detection points");
    if (blocks.messages)
        names << QStringLiteral("text messages");
    if (names.isEmpty())
        return QStringLiteral("nothing");
    QString last = names.takeLast();
    return QLatin1String("the ") + (names.isEmpty() ? last : names.join(QLatin1String(", ")) + QLatin1String(" and ") + last);
}

QString DocumentCheck::PartialNotice(const QString& shownName) const
{
    if (!Partial())
        return QString();
    const ProfileBlocks lacking {!blocks.config, !blocks.points, !blocks.messages};
    return QStringLiteral("%1 holds only %2: the meter's %3 %4 kept")
        .arg(shownName, BlocksPhrase(blocks), BlocksPhrase(lacking).mid(4),
             (int(lacking.config) + int(lacking.points) + int(lacking.messages)) > 1 ? QStringLiteral("are")
                                                                                     : QStringLiteral("is"));
}

QString DocumentCheck::NoProfileText(const QString& shownName)
{
    return QStringLiteral("%1 holds no profile data").arg(shownName);
}

DocumentCheck CheckDocument(const FileLines& lines)
{
    DocumentCheck check;
    int number = 0;
    for (const QByteArray& line : lines) {
        ++number;
        const ProLine words = ProLine::Split(line);
        if (words.kind == ProLine::Kind::Incomplete) {
            check.stoppedAtLine = number;
            check.damaged.append({number, line,
                                  QStringLiteral("a \"send\" line with no command; the reader stops here and "
                                                 "the lines after it are not read")});
            break;
        }
        if (words.kind != ProLine::Kind::Data)
            continue;
        const QByteArray rest = words.word.mid(4);
        if (!allHex(rest, 4)) {
            check.damaged.append({number, line, QStringLiteral("no valid address after *E2P, the line is not read")});
            continue;
        }
        const std::uint16_t address = HexWord(rest, 0);
        const RecordAt record = recordAt(address);
        const bool asRead = line.contains(AsReadMark) && record.kind != RecordAt::Kind::None
                            && allHex(rest.mid(4), rest.size() - 4) && rest.size() > 4;
        if (record.kind == RecordAt::Kind::None) {
            check.damaged.append({number, line,
                                  QStringLiteral("no record at address %1, the line is not read")
                                      .arg(QString::number(address, 16).toUpper().rightJustified(4, QLatin1Char('0')))});
            continue;
        }
        // The line alone, loaded by the reader itself: whether it takes it.
        FileLines single {line};
        TProfile loader(&single);
        loader.LoadFromList();
        const TProfile::LoadReport& load = loader.LastLoad();
        const bool decoded = record.kind == RecordAt::Kind::Config ? load.config
                             : record.kind == RecordAt::Kind::Point ? load.points
                                                                    : load.messages;
        if (asRead)
            check.asRead << line;
        if (!asRead && (!decoded || !digitsSound(record, rest.mid(4)))) {
            check.damaged.append({number, line, invalidRecord(record)});
            continue;
        }
        switch (record.kind) {
        case RecordAt::Kind::Config:
            check.records.config = true;
            check.blocks.config = true;
            break;
        case RecordAt::Kind::Point:
            check.records.points[std::size_t(record.index)] = true;
            check.blocks.points = true;
            break;
        default:
            check.records.messages[std::size_t(record.index)] = true;
            check.blocks.messages = true;
            break;
        }
    }
    return check;
}
