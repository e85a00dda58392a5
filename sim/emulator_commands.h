// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/equipment_emulator.h"

#include <QByteArray>
#include <QList>

// The equipment's side of the command lines, apart from the pseudo-terminal:
// how the bytes the program sends become command lines, and what the
// equipment does with each line. The serving thread feeds it what it reads.

// A command line longer than this is no command of the equipment; it is
// taken as one rejected line.
inline constexpr int MaxCommandLine = 4096;

struct CommandLine {
    // From the line's first "*" on, without the line end. A line that ran
    // over MaxCommandLine keeps its first MaxCommandLine bytes (from the "*"
    // when it has one) and is rejected whatever it holds.
    QByteArray command;
    bool overflow = false;
    qsizetype end = 0; // in the bytes of the Feed that completed it: just past its line end
};

class CommandLineReader {
public:
    // Takes received bytes and appends every command line they complete to
    // *lines. A line ends at CR or LF; bytes before its first "*" are noise
    // (the echo of a terminal not yet raw), and a line without "*" is noise
    // unless it ran over the limit.
    void Feed(const char* data, qsizetype size, QList<CommandLine>* lines);
    void Reset();

private:
    QByteArray m_line;
    bool m_overflow = false;
};

struct CommandOutcome {
    bool accepted = false; // ACK; false: NAK
    bool hasReply = false;
    QByteArray reply;      // the reply line without its end
};

// What the equipment does with one command line. memory holds
// EmulatorMemorySize bytes; writeCount counts the "*E2P" memory writes of
// the run (this one included), for the nakAtWrite fault of options.
CommandOutcome ExecuteCommand(const QByteArray& command, const EmulatorOptions& options, QByteArray* memory,
                              int* writeCount);

// One piece of what the equipment sends after a command line, after a pause.
struct AnswerPart {
    int pauseMs = 0;
    QByteArray bytes;
};

// What the equipment sends once it has taken in a command line: XOFF, then
// ACK and the reply line (with its CR LF unless faults.noLineEnd), or NAK.
// With `bend` the reply is bent by faults.replyFault; replyDelayMs pauses
// before the reply (late-xon: with an XON every xonIntervalMs meanwhile).
QList<AnswerPart> AnswerParts(const CommandOutcome& outcome, const EmulatorFaults& faults, bool bend,
                              int xonIntervalMs);
