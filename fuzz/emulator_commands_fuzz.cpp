// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator's command reader on any bytes: what the program (or anything
// else on the line) sends, cut into command lines and executed against the
// emulated memory. The first byte picks the NAK-at-write fault (off, or the
// 1st to 3rd write) and where the bytes are cut into reads.
//
// Checked: lines are the same however the bytes arrive; a line holds no line
// end, starts at its "*" and stays within the limit; a reply holds no line
// end and a memory read answers exactly the bytes asked for; the memory keeps
// its size, a rejected command changes nothing, a write changes exactly its
// range and reads back as written.

#include "fuzz_check.h"

#include "sim/emulator_commands.h"
#include "sim/equipment_emulator.h"

#include <cstdint>

namespace {

bool UpperHex(const QByteArray& text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

void CheckLine(const CommandLine& line)
{
    FUZZ_CHECK(!line.command.contains('\r') && !line.command.contains('\n'));
    FUZZ_CHECK(line.command.size() <= MaxCommandLine);
    if (!line.overflow)
        FUZZ_CHECK(line.command.startsWith('*'));
    else if (line.command.contains('*'))
        FUZZ_CHECK(line.command.startsWith('*'));
}

void CheckCommand(const QByteArray& command, const EmulatorOptions& options, QByteArray& memory, int& writes)
{
    const QByteArray before = memory;
    const CommandOutcome outcome = ExecuteCommand(command, options, &memory, &writes);
    FUZZ_CHECK(memory.size() == EmulatorMemorySize);
    if (outcome.hasReply) {
        FUZZ_CHECK(outcome.accepted);
        FUZZ_CHECK(outcome.reply.startsWith('*'));
        FUZZ_CHECK(!outcome.reply.contains('\r') && !outcome.reply.contains('\n'));
    }
    if (!outcome.accepted || !command.startsWith("*E2P")) {
        FUZZ_CHECK(memory == before);
    }
    if (outcome.accepted && command.startsWith("*?E2P")) {
        const int address = command.mid(5, 4).toInt(nullptr, 16);
        const int count = command.mid(9, 3).toInt(nullptr, 16);
        FUZZ_CHECK(outcome.reply == "*E2P" + memory.mid(address, count).toHex().toUpper());
    }
    if (outcome.accepted && command.startsWith("*E2P")) {
        // Exactly the range written changed, and it reads back as written.
        const QByteArray args = command.mid(4);
        FUZZ_CHECK(UpperHex(args) && args.size() >= 6 && args.size() % 2 == 0);
        const int address = args.left(4).toInt(nullptr, 16);
        const QByteArray bytes = QByteArray::fromHex(args.mid(4));
        FUZZ_CHECK(address + bytes.size() <= EmulatorMemorySize);
        FUZZ_CHECK(memory.mid(address, bytes.size()) == bytes);
        FUZZ_CHECK(memory.left(address) == before.left(address));
        FUZZ_CHECK(memory.mid(address + bytes.size()) == before.mid(address + bytes.size()));
        if (bytes.size() <= 0xFFF) {
            const QByteArray read = "*?E2P" + args.left(4) + QByteArray::number(int(bytes.size()), 16).rightJustified(3, '0').toUpper();
            int noWrites = writes;
            QByteArray copy = memory;
            const CommandOutcome back = ExecuteCommand(read, options, &copy, &noWrites);
            FUZZ_CHECK(back.accepted && back.reply == "*E2P" + args.mid(4));
            FUZZ_CHECK(noWrites == writes && copy == memory);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    EmulatorOptions options;
    options.faults.nakAtWrite = data[0] % 4 == 0 ? -1 : data[0] % 4;
    const std::size_t cut = 1 + (data[0] >> 2);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);

    // All at once, and in reads of cut bytes: the same lines.
    CommandLineReader whole;
    QList<CommandLine> lines;
    whole.Feed(bytes, length, &lines);
    CommandLineReader pieces;
    QList<CommandLine> pieceLines;
    for (qsizetype at = 0; at < length; at += qsizetype(cut))
        pieces.Feed(bytes + at, std::min<qsizetype>(qsizetype(cut), length - at), &pieceLines);
    FUZZ_CHECK(pieceLines.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(pieceLines[i].command == lines[i].command && pieceLines[i].overflow == lines[i].overflow);

    static const QByteArray defaults = EquipmentEmulator::DefaultMemory(options.modelName);
    QByteArray memory = defaults;
    int writes = 0;
    for (const CommandLine& line : lines) {
        CheckLine(line);
        if (!line.overflow)
            CheckCommand(line.command, options, memory, writes);
    }
    return 0;
}
