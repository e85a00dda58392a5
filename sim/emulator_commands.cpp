// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulator_commands.h"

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
