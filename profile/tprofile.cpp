// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/tprofile.h"

#include "base/time_stamp.h"

#include <utility>

#include "base/file_name.h"
#include "profile/hex.h"
#include "profile/pro_line.h"
#include "profile/profile_defaults.h"
#include "base/program_info.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace {

constexpr int ConfigShortDigits = 38; // the 19-byte form, without SatBand and OscBandCLNB
constexpr int ConfigDigits = 44;
constexpr int PointDigits = 40;
constexpr std::uint8_t SatBandC = 0xAA;
constexpr std::uint8_t SatBandKu = 0x00;
constexpr std::uint16_t DefaultOscBandCLNB = 5150;
constexpr std::uint16_t ErasedWord = 0xFFFF;

const QByteArray HeaderRule(58, '#');

void appendHex(QByteArray& out, std::uint32_t value, int digits)
{
    static const char digitChars[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += digitChars[(value >> shift) & 0xF];
}

// A text as it goes into a comment: up to its terminator, and without line
// ends, which would split the line and let the rest be read as a command.
QByteArray commentText(const QByteArray& text)
{
    const qsizetype terminator = text.indexOf('\0');
    QByteArray out = terminator < 0 ? text : text.left(terminator);
    for (char& c : out) {
        if (c == '\r' || c == '\n')
            c = '?';
    }
    return out;
}

std::uint8_t normaliseChoice(std::uint8_t v)
{
    return (v == 0 || v == 2) ? v : 1;
}

} // namespace

TProfile::TProfile(FileLines* lines, const DetectedModelSource* models)
    : m_lines(lines)
    , m_models(models)
{
    // The records start at their defaults so that nothing reads garbage;
    // the flags stay false until a block is really filled.
    SetMessageDefaults();
    SetConfigDefaults();
    SetPointDefaults();
    m_configBackup = m_config;
    m_pointsBackup = m_points;
    for (int i = 0; i < MessageCount; ++i)
        m_messagesBackup[i] = m_messages[i].Text;
}

int TProfile::DetectedModel() const
{
    return m_models ? m_models->GetDetectedModel() : ModelUnknown;
}

void TProfile::SetMessageDefaults()
{
    for (int i = 0; i < MessageCount; ++i) {
        const DefaultMessage& d = DefaultMessageAt(i);
        m_messages[i].Text = QByteArray(d.text);
        m_messages[i].MaxLen = d.maxLen;
        m_messages[i].RequiredLevel = d.requiredLevel;
    }
    SetModelMessage();
}

void TProfile::SetConfigDefaults()
{
    m_config = DefaultConfig();
}

void TProfile::SetPointDefaults()
{
    for (int k = 0; k < PointCount; ++k)
        m_points[k] = DefaultPoint(k);
}

void TProfile::SetDefaults()
{
    SetMessageDefaults();
    m_hasMessages = true;
    SetConfigDefaults();
    m_hasConfig = true;
    SetPointDefaults();
    m_hasPoints = true;
}

void TProfile::SetModelMessage()
{
    TextMessage& m = m_messages[0];
    m.Text = DetectedModel() == ModelKestralinPlus ? QByteArray("KESTRALIN+") : QByteArray("KESTRALIN");
    m.MaxLen = DefaultMessageAt(0).maxLen;
    m.RequiredLevel = DefaultMessageAt(0).requiredLevel;
}

bool TProfile::LoadFromList()
{
    SetMessageDefaults();
    SetConfigDefaults();
    SetPointDefaults();
    // The flags tell what this load decodes; those of earlier loads come back after.
    const bool hadMessages = std::exchange(m_hasMessages, false);
    const bool hadConfig = std::exchange(m_hasConfig, false);
    const bool hadPoints = std::exchange(m_hasPoints, false);
    m_lastLoad = {};
    bool complete = true;
    if (m_lines) {
        int number = 0;
        for (const QByteArray& line : *m_lines) {
            ++number;
            if (!ParseLine(line)) {
                complete = false;
                m_lastLoad.stoppedAtLine = number;
                break;
            }
        }
    }
    m_lastLoad.config = m_hasConfig;
    m_lastLoad.points = m_hasPoints;
    m_lastLoad.messages = m_hasMessages;
    m_hasMessages = m_hasMessages || hadMessages;
    m_hasConfig = m_hasConfig || hadConfig;
    m_hasPoints = m_hasPoints || hadPoints;
    SetModelMessage();
    return complete;
}

bool HoldsProfileData(const FileLines& lines)
{
    FileLines copy = lines;
    TProfile probe(&copy);
    probe.LoadFromList();
    return !probe.LastLoad().HeldNoProfileData();
}

void TProfile::WriteToList(FileLines& list, const QString& fileName)
{
    m_lines = &list;
    list.clear();
    list.reserve(78);

    const QByteArray name = commentText(FileNameBytes(fileName));
    const QString stamp = TimeStamp();

    list.append(HeaderRule);
    list.append("# " + name + " created at " + commentText(stamp.toUtf8()));
    list.append(QByteArray("# by ") + ProgramName + " (v" + ProgramVersion + ")");
    list.append(QByteArray("# ") + ProgramNotice);
    list.append(HeaderRule);
    list.append("# Configuration data:");
    list.append(EncodeConfigLine());
    list.append("# Detection points data:");
    for (int k = 0; k < PointCount; ++k)
        list.append(EncodePointLine(k));
    list.append("# Text messages data:");
    for (int i = 0; i < MessageCount; ++i)
        list.append(EncodeMessageLine(i));
    list.append("# End of file " + name);
}

bool TProfile::ParseLine(const QByteArray& line)
{
    const ProLine words = ProLine::Split(line);
    if (words.kind == ProLine::Kind::Incomplete)
        return false;
    if (words.kind == ProLine::Kind::Data) {
        // The four characters after "*E2P" are the address, the rest the data;
        // without a whole address there is nothing for any decoder.
        const QByteArray rest = words.word.mid(4);
        ApplyMemoryImage(HexWord(rest, 0), rest.size() < 4 ? QByteArray() : rest.mid(4));
    }
    return true;
}

void TProfile::ApplyMemoryImage(std::uint16_t address, const QByteArray& hex)
{
    const qsizetype length = hex.size();

    if (address >= ConfigAddress) {
        if (address != ConfigAddress || !(length == ConfigShortDigits || length >= ConfigDigits))
            return;
        ConfigRecord c = m_config;
        c.PointIndex = HexByte(hex, 0);
        c.LastIndex = HexByte(hex, 2);
        c.VLNB = HexByte(hex, 4);
        c.R22kHz = HexByte(hex, 6);
        c.MinDetLev = SwapWord(HexWord(hex, 8));
        c.SNRHiQ = SwapWord(HexWord(hex, 12));
        c.LNBtask = HexByte(hex, 16);
        c.Sound = HexByte(hex, 18);
        c.OscLowLNB = SwapWord(HexWord(hex, 20));
        c.OscHighLNB = SwapWord(HexWord(hex, 24));
        c.FreqOption = HexByte(hex, 28);
        c.Units = HexByte(hex, 30);
        c.Reserved = HexByte(hex, 32);
        c.ContrastLCD = HexByte(hex, 34);
        c.ShowBER = HexByte(hex, 36);
        if (length == ConfigShortDigits) {
            c.SatBand = SatBandKu;
            c.OscBandCLNB = DefaultOscBandCLNB;
        } else {
            c.SatBand = HexByte(hex, 38);
            c.OscBandCLNB = SwapWord(HexWord(hex, 40));
        }
        if (c.SatBand != SatBandKu && c.SatBand != SatBandC)
            c.SatBand = SatBandKu;
        if (c.OscBandCLNB == ErasedWord)
            c.OscBandCLNB = DefaultOscBandCLNB;
        m_config = c;
        m_hasConfig = true;
        return;
    }

    if (address >= PointsAddress) {
        const int k = (address - PointsAddress) / PointSize;
        if (k >= PointCount || address != PointsAddress + PointSize * k || length < PointDigits)
            return;
        DetPoint& p = m_points[k];
        p.Freq = SwapLong(HexLong(hex, 0));
        p.VLNB = HexByte(hex, 8);
        p.R22kHz = HexByte(hex, 10);
        p.SymRate = SwapWord(HexWord(hex, 12));
        p.CodeRate = HexByte(hex, 16);
        p.SpecInv = HexByte(hex, 18);
        QByteArray name(8, ' ');
        for (int j = 0; j < 8; ++j)
            name[j] = char(HexByte(hex, 20 + 2 * j));
        p.Name = name;
        p.DVB = HexByte(hex, 36);
        p.Const = HexByte(hex, 38);
        m_hasPoints = true;
        return;
    }

    int i = 0;
    while (i < MessageCount && MessageAddress(i) != address)
        ++i;
    if (i == MessageCount)
        return;
    const qsizetype bytes = length / 2;
    qsizetype terminator = -1;
    for (qsizetype j = 0; j < bytes; ++j) {
        if (HexByte(hex, int(2 * j)) == 0) {
            terminator = j;
            break;
        }
    }
    if (terminator < 0 || std::uint32_t(terminator) > m_messages[i].MaxLen)
        return;
    QByteArray text(terminator, '\0');
    for (qsizetype j = 0; j < terminator; ++j)
        text[j] = char(HexByte(hex, int(2 * j)));
    m_messages[i].Text = text;
    m_hasMessages = true;
}

QByteArray TProfile::EncodeConfigLine() const
{
    const ConfigRecord& c = m_config;
    QByteArray out("send *E2P");
    appendHex(out, ConfigAddress, 4);
    appendHex(out, c.PointIndex, 2);
    appendHex(out, c.LastIndex, 2);
    appendHex(out, c.VLNB, 2);
    appendHex(out, c.R22kHz, 2);
    appendHex(out, SwapWord(c.MinDetLev), 4);
    appendHex(out, SwapWord(c.SNRHiQ), 4);
    appendHex(out, c.LNBtask, 2);
    appendHex(out, c.Sound, 2);
    appendHex(out, SwapWord(c.OscLowLNB), 4);
    appendHex(out, SwapWord(c.OscHighLNB), 4);
    appendHex(out, c.FreqOption, 2);
    appendHex(out, c.Units, 2);
    appendHex(out, c.Reserved, 2);
    appendHex(out, c.ContrastLCD, 2);
    appendHex(out, c.ShowBER, 2);
    appendHex(out, c.SatBand, 2);
    appendHex(out, SwapWord(c.OscBandCLNB), 4);
    return out;
}

QByteArray TProfile::EncodePointLine(int k) const
{
    const DetPoint& p = m_points[k];
    QByteArray out("send *E2P");
    appendHex(out, std::uint32_t(PointsAddress + PointSize * k), 4);
    appendHex(out, SwapLong(p.Freq), 8);
    appendHex(out, p.VLNB, 2);
    appendHex(out, p.R22kHz, 2);
    appendHex(out, SwapWord(p.SymRate), 4);
    appendHex(out, p.CodeRate, 2);
    appendHex(out, p.SpecInv, 2);
    for (int j = 0; j < 8; ++j)
        appendHex(out, j < p.Name.size() ? std::uint8_t(p.Name[j]) : std::uint8_t(' '), 2);
    appendHex(out, p.DVB, 2);
    appendHex(out, p.Const, 2);
    out += "    #";
    out += commentText(p.Name.left(8));
    return out;
}

QByteArray TProfile::EncodeMessageLine(int i) const
{
    const QByteArray& text = m_messages[i].Text;
    QByteArray out("send *E2P");
    appendHex(out, MessageAddress(i), 4);
    for (char c : text) {
        if (c == '\0')
            break;
        appendHex(out, std::uint8_t(c), 2);
    }
    out += "00    #";
    out += commentText(text);
    return out;
}

void TProfile::SetSound(std::uint8_t v)
{
    m_config.Sound = normaliseChoice(v);
}

void TProfile::SetUnits(std::uint8_t v)
{
    m_config.Units = normaliseChoice(v);
}

void TProfile::SetPointName(int k, const QByteArray& name)
{
    const qsizetype nul = name.indexOf('\0');
    QByteArray fixed = name.left(qMin<qsizetype>(nul < 0 ? name.size() : nul, 8));
    m_points[k].Name = fixed.leftJustified(8, ' ');
}

void TProfile::SetMessageText(int i, const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    const qsizetype length = nul < 0 ? text.size() : nul;
    m_messages[i].Text = text.left(qMin<qsizetype>(length, qsizetype(m_messages[i].MaxLen)));
}

bool TProfile::CanEditMessage(int i, int level) const
{
    return level >= 0 && std::uint32_t(level) >= m_messages[i].RequiredLevel;
}

void TProfile::BackupConfig()
{
    m_configBackup = m_config;
}

void TProfile::RestoreConfig()
{
    m_config = m_configBackup;
}

void TProfile::BackupPoints()
{
    m_pointsBackup = m_points;
}

void TProfile::RestorePoints()
{
    m_points = m_pointsBackup;
}

void TProfile::BackupMessages()
{
    for (int i = 0; i < MessageCount; ++i)
        m_messagesBackup[i] = m_messages[i].Text;
}

void TProfile::RestoreMessages()
{
    for (int i = 0; i < MessageCount; ++i)
        m_messages[i].Text = m_messagesBackup[i];
}
