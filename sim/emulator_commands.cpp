// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulator_commands.h"

#include <QStringList>

#include <algorithm>

namespace {

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool AllUpperHex(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), IsUpperHex);
}

QByteArray Hex4(unsigned value)
{
    return QByteArray::number(value & 0xFFFF, 16).rightJustified(4, '0').toUpper();
}

} // namespace

void CommandLineReader::Feed(const char* data, qsizetype size, QList<CommandLine>* lines)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            const qsizetype star = m_line.indexOf('*');
            if (star >= 0 || m_overflow)
                lines->append(CommandLine{star < 0 ? m_line : m_line.mid(star), m_overflow, i + 1});
            m_line.clear();
            m_overflow = false;
        } else if (m_line.size() < MaxCommandLine) {
            m_line.append(c);
        } else {
            m_overflow = true;
        }
    }
}

void CommandLineReader::Reset()
{
    m_line.clear();
    m_overflow = false;
}

CommandOutcome ExecuteCommand(const QByteArray& command, const EmulatorOptions& options, QByteArray* memory,
                              int* writeCount)
{
    CommandOutcome outcome;
    const auto answer = [&outcome](const QByteArray& text) {
        outcome.accepted = true;
        outcome.hasReply = true;
        outcome.reply = text;
        return outcome;
    };
    if (command == "*?NAM")
        return answer("*NAM " + options.modelName);
    if (command == "*?VER")
        return answer("*VER " + options.versionText);
    if (command == "*?STT")
        return answer("*STT 00 0000");
    if (command.startsWith("*?REG")) {
        const QByteArray reg = command.mid(5);
        if (reg.size() != 2 || !AllUpperHex(reg))
            return outcome;
        return answer("*RG" + Hex4(reg == "00" ? options.registerValue : 0));
    }
    if (command.startsWith("*?E2P")) {
        const QByteArray args = command.mid(5);
        if (args.size() != 7 || !AllUpperHex(args))
            return outcome;
        const int address = args.left(4).toInt(nullptr, 16);
        const int count = args.mid(4, 3).toInt(nullptr, 16);
        if (address + count > memory->size())
            return outcome;
        return answer("*E2P" + memory->mid(address, count).toHex().toUpper());
    }
    if (command.startsWith("*E2P")) {
        ++*writeCount;
        if (options.faults.nakAtWrite > 0 && *writeCount == options.faults.nakAtWrite)
            return outcome;
        outcome.accepted = EquipmentEmulator::ApplyWriteCommand(command, memory);
        if (outcome.accepted && options.faults.corruptWrite > 0 && *writeCount == options.faults.corruptWrite) {
            // A weak cell: the write is taken and acknowledged, but its first
            // byte keeps one bit wrong.
            const int address = command.mid(4, 4).toInt(nullptr, 16);
            (*memory)[address] = char(memory->at(address) ^ 0x01);
        }
        return outcome;
    }
    outcome.accepted = command == "*58203" || command == "*RST" || command == "*KF0" || command == "*KF1"
        || command == "*KF2";
    return outcome;
}

namespace {

constexpr char XonChar = 0x11;
constexpr char XoffChar = 0x13;
constexpr char AckChar = 0x06;
constexpr char NakChar = 0x15;
constexpr int DefaultLateMs = 400;

// The reply bent one way; its line end is added by the caller.
QByteArray BentReply(const QByteArray& reply, ReplyFault fault)
{
    const qsizetype digitsAt = std::min<qsizetype>(4, reply.size());
    const qsizetype middle = digitsAt + (reply.size() - digitsAt) / 2;
    QByteArray out = reply;
    switch (fault) {
    case ReplyFault::XonInside: out.insert(middle, XonChar); break;
    case ReplyFault::SpaceInside: out.insert(middle, ' '); break;
    case ReplyFault::Nul: out.insert(middle, '\0'); break;
    case ReplyFault::BadHex:
        if (middle + 2 <= out.size())
            out.replace(middle, 2, "ZZ");
        break;
    case ReplyFault::DigitShort:
        if (out.size() > digitsAt)
            out.chop(1);
        break;
    case ReplyFault::DigitLong: out.append('0'); break;
    case ReplyFault::LowerCase: out = reply.left(digitsAt) + reply.mid(digitsAt).toLower(); break;
    default: break;
    }
    return out;
}

} // namespace

QList<AnswerPart> AnswerParts(const CommandOutcome& outcome, const EmulatorFaults& faults, bool bend,
                              int xonIntervalMs)
{
    QList<AnswerPart> parts;
    QByteArray head;
    head += XoffChar;
    if (!outcome.accepted) {
        parts.append({0, head + NakChar});
        return parts;
    }
    if (!outcome.hasReply) {
        parts.append({0, head + AckChar});
        return parts;
    }
    const ReplyFault fault = bend ? faults.replyFault : ReplyFault::None;
    const QByteArray end = faults.noLineEnd ? QByteArray() : QByteArray("\r\n");
    const QByteArray line = BentReply(outcome.reply, fault) + end;
    switch (fault) {
    case ReplyFault::NoReply:
        parts.append({0, head + AckChar});
        return parts;
    case ReplyFault::BeforeAck:
        parts.append({0, head + line + AckChar});
        return parts;
    case ReplyFault::XonsBefore:
        parts.append({0, head + AckChar + XonChar + XonChar + line});
        return parts;
    case ReplyFault::SecondLine:
        parts.append({0, head + AckChar + line + line});
        return parts;
    case ReplyFault::LateWithXons: {
        parts.append({0, head + AckChar});
        const int late = faults.replyDelayMs > 0 ? faults.replyDelayMs : DefaultLateMs;
        const int interval = std::max(1, xonIntervalMs);
        int waited = 0;
        for (; waited + interval < late; waited += interval)
            parts.append({interval, QByteArray(1, XonChar)});
        parts.append({late - waited, line});
        return parts;
    }
    default:
        break;
    }
    // XOFF, the verdict and the reply go out together unless the reply is
    // late, so no pause of the serving thread can look like a late reply.
    if (faults.replyDelayMs > 0) {
        parts.append({0, head + AckChar});
        parts.append({faults.replyDelayMs, line});
    } else {
        parts.append({0, head + AckChar + line});
    }
    return parts;
}

namespace {

struct FaultName {
    ReplyFault fault;
    const char* name;
};

constexpr FaultName FaultNames[] = {
    {ReplyFault::None, "none"},
    {ReplyFault::NoReply, "no-reply"},
    {ReplyFault::LateWithXons, "late-xon"},
    {ReplyFault::XonsBefore, "xons-before"},
    {ReplyFault::XonInside, "xon-inside"},
    {ReplyFault::SpaceInside, "space-inside"},
    {ReplyFault::BadHex, "bad-hex"},
    {ReplyFault::DigitShort, "digit-short"},
    {ReplyFault::DigitLong, "digit-long"},
    {ReplyFault::LowerCase, "lower-case"},
    {ReplyFault::Nul, "nul"},
    {ReplyFault::SecondLine, "second-line"},
    {ReplyFault::BeforeAck, "before-ack"},
};

} // namespace

const char* ReplyFaultName(ReplyFault fault)
{
    for (const FaultName& f : FaultNames) {
        if (f.fault == fault)
            return f.name;
    }
    return "none";
}

bool ReplyFaultFromName(const QString& name, ReplyFault* fault)
{
    for (const FaultName& f : FaultNames) {
        if (name == QLatin1String(f.name)) {
            *fault = f.fault;
            return true;
        }
    }
    return false;
}

QString ReplyFaultNames()
{
    QStringList names;
    for (const FaultName& f : FaultNames)
        names << QLatin1String(f.name);
    return names.join(QLatin1String(", "));
}
