// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-sim: the equipment on a pseudo-terminal, for trying the program
// and its tools without hardware.

#include "base/end_signals.h"
#include "base/standard_streams.h"
#include "sim/emulator_fleet.h"
#include "cmdline/command_line.h"
#include "link/loopback_line.h"
#include "sim/equipment_emulator.h"

#include <QFileInfo>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>
#include <ctime>
#include <vector>


namespace {

const char* const Description =
    "Emulates the satellite signal analyser on a pseudo-terminal. The first line of\n"
    "output is the device to open (for example KESTRALIN_PORTS=COM1=<device>).\n"
    "With --count N, N meters run, each on its own pseudo-terminal, and the first N\n"
    "lines of output are their devices, meter 1 first; --fault gives one meter a\n"
    "fault of its own (--count 8 --fault 3:nak-at=10). The options above --count\n"
    "apply to every meter.\n"
    "Runs until interrupted (Ctrl+C) or terminated.\n"
    "\n"
    "Handshake: XON while ready (repeated every --xon-interval ms while idle); after\n"
    "each command line (ended by CR or LF): XOFF, then ACK, or NAK for a command it\n"
    "rejects; a query's reply line follows the ACK, ended by CR LF.\n"
    "\n"
    "Replies:\n"
    "  *?NAM             *NAM <model>\n"
    "  *?VER             *VER <version text>\n"
    "  *?E2PAAAACCC      *E2P<data>: CCC bytes from address AAAA, two upper-case\n"
    "                    hex digits each (the data starts at the fifth character)\n"
    "  *?REG00           *RG<register as four hex digits> (other registers: 0000)\n"
    "  *?STT             *STT 00 0000\n"
    "Commands without reply: *E2PAAAA<hex bytes> (memory write into the 8 KiB\n"
    "memory), *58203 (access code), *RST, *KF0, *KF1, *KF2.\n"
    "Rejected (NAK): any other command, lower-case hex, odd or missing data, and\n"
    "addresses beyond 8 KiB. Lines without '*' are line noise and get no answer;\n"
    "bytes before the first '*' of a line are ignored.\n"
    "\n"
    "The memory starts with the encoding of the default profile (0xFF elsewhere),\n"
    "or the memory writes of a .pro file, or a raw memory dump.";

// One pseudo-terminal and one serving thread each.
constexpr int MaxMeters = 64;

int Fail(const QString& message, int status)
{
    std::fprintf(stderr, "kestralin-sim: %s\n", qPrintable(message));
    return status;
}

// The faults a meter shows, for its start line: " (NAK at write 10)".
QString FaultText(const EmulatorFaults& f)
{
    QStringList parts;
    if (f.nakAtWrite >= 1)
        parts << QStringLiteral("NAK at write %1").arg(f.nakAtWrite);
    if (f.corruptWrite >= 1)
        parts << QStringLiteral("write %1 stored wrong").arg(f.corruptWrite);
    if (f.silentAfter >= 0)
        parts << QStringLiteral("silent after %1 commands").arg(f.silentAfter);
    if (f.garbageAfter >= 0)
        parts << QStringLiteral("garbage after %1 commands").arg(f.garbageAfter);
    if (f.noLineEnd)
        parts << QStringLiteral("no line ends");
    if (f.replyDelayMs > 0)
        parts << QStringLiteral("replies %1 ms late").arg(f.replyDelayMs);
    if (f.replyFault != ReplyFault::None)
        parts << (f.replyFaultAt > 0 ? QStringLiteral("%1 at memory read %2%3")
                                           .arg(QLatin1String(ReplyFaultName(f.replyFault)))
                                           .arg(f.replyFaultAt)
                                           .arg(f.replyFaultReads == 1 ? QString()
                                                : f.replyFaultReads == 0 ? QStringLiteral(" and on")
                                                                         : QStringLiteral(" and the %1 after it").arg(f.replyFaultReads - 1))
                                     : QStringLiteral("%1 at every memory read").arg(QLatin1String(ReplyFaultName(f.replyFault))));
    if (f.xonFloodAfter >= 0)
        parts << QStringLiteral("XON flood after %1 commands").arg(f.xonFloodAfter);
    return parts.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(parts.join(QLatin1String(", ")));
}

// With several meters, a dump file name gets the meter number before its
// extension (memory.bin -> memory-3.bin); one meter keeps the name as given.
QString MeterFile(const QString& path, int meter, int count)
{
    if (count == 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return suffix.isEmpty() ? QStringLiteral("%1-%2").arg(stem).arg(meter)
                            : QStringLiteral("%1-%2.%3").arg(stem).arg(meter).arg(suffix);
}

// Options that take a whole number, with the field each one sets.
struct CountOption {
    const char* name;
    const char* help;
    const char* valueName;
    int minimum;
    int* target;
};

// Options that only switch something on.
struct SwitchOption {
    const char* name;
    const char* help;
    bool* target;
};

QCommandLineOption MakeOption(const char* name, const char* help, const char* valueName = nullptr)
{
    return valueName ? QCommandLineOption(QLatin1String(name), QLatin1String(help), QLatin1String(valueName))
                     : QCommandLineOption(QLatin1String(name), QLatin1String(help));
}

} // namespace

int main(int argc, char* argv[])
{
    ReserveStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestralin-sim"));

    EmulatorOptions options;
    bool cookedLine = false;
    bool verbose = false;
    const CountOption counts[] = {
        {"nak-at-write", "Fault: NAK the n-th memory write (1 = first); it is not stored.", "n", 1,
         &options.faults.nakAtWrite},
        {"corrupt-write",
         "Fault: acknowledge the n-th memory write (1 = first) but store its first byte with one bit changed.", "n", 1,
         &options.faults.corruptWrite},
        {"silent-after", "Fault: after the n-th command send nothing at all any more (0 = silent from the start).",
         "n", 0, &options.faults.silentAfter},
        {"garbage-after",
         "Fault: after the n-th command stream bytes that are no handshake byte, without pause (0 = from the start).",
         "n", 0, &options.faults.garbageAfter},
        {"reply-delay", "Fault: wait this many ms between ACK and the reply line (over 105 ms the program reads no answer).", "ms", 0,
         &options.faults.replyDelayMs},
        {"reply-fault-at", "The memory read (1 = first) that --reply-fault bends; 0, the default: every one.", "n", 0,
         &options.faults.replyFaultAt},
        {"reply-fault-reads", "How many memory reads from --reply-fault-at on are bent (default 1; 0: all from there).",
         "n", 0, &options.faults.replyFaultReads},
        {"xon-flood-after", "Fault: after the n-th command send XON without pause and answer nothing (0 = from the start).",
         "n", 0, &options.faults.xonFloodAfter},
        {"xon-interval", "Repeat XON this often while idle, ms (default 50).", "ms", 1, &options.xonIntervalMs},
    };
    const SwitchOption switches[] = {
        {"no-line-end", "Fault: reply lines without CR LF (the next XON follows 250 ms later).",
         &options.faults.noLineEnd},
        {"wire-pacing", "Pace every byte as on a 115200 baud 8N1 line (about 87 us): the replies, and a command is answered only once its bytes could have arrived.", &options.faults.wirePacing},
        {"cooked-line",
         "Leave the terminal's usual line settings (echo, line editing, XON/XOFF flow control) for the opening "
         "program to turn off.",
         &cookedLine},
        {"verbose", "Print every command line received on standard error.", &verbose},
    };

    QCommandLineParser parser;
    PrepareParser(parser, QString::fromLatin1(Description));
    const QCommandLineOption model = MakeOption("model", "Model name in the *?NAM reply (default KESTRALIN+).", "name");
    const QCommandLineOption version =
        MakeOption("version-text", "Version text in the *?VER reply (default 3.39).", "text");
    const QCommandLineOption reg = MakeOption("register", "Register 00 value, hexadecimal (default 00FF).", "hex");
    const QCommandLineOption pro = MakeOption("pro", "Initial memory from the memory writes of a .pro file.", "file");
    const QCommandLineOption memory = MakeOption("memory", "Initial memory from a raw dump (up to 8192 bytes).", "file");
    const QCommandLineOption dumpMemory =
        MakeOption("dump-memory", "At exit, write the memory (8192 raw bytes) to this file.", "file");
    const QCommandLineOption dumpCommands =
        MakeOption("dump-commands", "At exit, write every command line received, one a line.", "file");
    const QString replyFaultHelp =
        QStringLiteral("Fault: bend the answer to memory reads (see --reply-fault-at) one way: %1. late-xon sends the "
                       "reply --reply-delay ms late (400 when not given) with idle XONs meanwhile.")
            .arg(ReplyFaultNames());
    const QCommandLineOption replyFault(QStringLiteral("reply-fault"), replyFaultHelp, QStringLiteral("kind"));
    const QCommandLineOption count = MakeOption("count", "Run this many meters, each on its own pseudo-terminal (default 1).", "n");
    const QCommandLineOption fault = MakeOption(
        "fault",
        "One meter's own fault or identity, METER:KEY=VALUE[,KEY=VALUE...] with the keys nak-at=n, corrupt-write=n, silent-after=n, "
        "garbage-after=n, reply-delay=ms, no-line-end, reply-fault=KIND, reply-fault-at=n, xon-flood-after=n, model=NAME, version=TEXT (for example 3:nak-at=10). May be "
        "given several times.",
        "meter:key=value");
    parser.addOptions({model, version, reg, pro, memory, dumpMemory, dumpCommands, replyFault});
    for (const CountOption& c : counts)
        parser.addOption(MakeOption(c.name, c.help, c.valueName));
    for (const SwitchOption& s : switches)
        parser.addOption(MakeOption(s.name, s.help));
    parser.addOptions({count, fault});
    if (!parser.parse(ArgumentsFromBytes(argc, argv))) {
        Fail(ParseErrorText(parser), ExitUsage);
        std::fprintf(stderr, "Try 'kestralin-sim --help' for more information.\n");
        return ExitUsage;
    }
    if (HelpAsked(parser)) {
        PrintOut(HelpText(parser, QStringLiteral("Usage: kestralin-sim [options]"), QString::fromLatin1(Description)));
        return ExitOk;
    }
    if (VersionAsked(parser)) {
        PrintOut(VersionLine(QStringLiteral("kestralin-sim")));
        return ExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1' (see --help)").arg(parser.positionalArguments().constFirst()), 2);

    if (parser.isSet(model))
        options.modelName = parser.value(model).toLatin1();
    if (parser.isSet(version))
        options.versionText = parser.value(version).toLatin1();
    if (parser.isSet(reg)) {
        bool ok = false;
        const uint v = parser.value(reg).toUInt(&ok, 16);
        if (!ok || v > 0xFFFF)
            return Fail(QStringLiteral("--register needs up to four hexadecimal digits, not '%1'").arg(parser.value(reg)), 2);
        options.registerValue = static_cast<std::uint16_t>(v);
    }
    if (parser.isSet(pro) && parser.isSet(memory))
        return Fail(QStringLiteral("give either --pro or --memory, not both"), 2);
    QString error;
    if (parser.isSet(pro) && !EquipmentEmulator::LoadProFile(parser.value(pro), &options.memory, &error))
        return Fail(error, ExitUsage);
    if (parser.isSet(memory) && !EquipmentEmulator::LoadMemoryDump(parser.value(memory), &options.memory, &error))
        return Fail(error, ExitUsage);
    for (const CountOption& c : counts) {
        const QString name = QLatin1String(c.name);
        if (!parser.isSet(name))
            continue;
        bool ok = false;
        const int v = parser.value(name).toInt(&ok);
        if (!ok || v < c.minimum)
            return Fail(QStringLiteral("--%1 needs a whole number of at least %2, not '%3'")
                            .arg(name)
                            .arg(c.minimum)
                            .arg(parser.value(name)),
                        2);
        *c.target = v;
    }
    for (const SwitchOption& s : switches)
        *s.target = parser.isSet(QLatin1String(s.name));
    if (parser.isSet(replyFault) && !ReplyFaultFromName(parser.value(replyFault), &options.faults.replyFault))
        return Fail(QStringLiteral("--reply-fault needs one of %1, not '%2'").arg(ReplyFaultNames(), parser.value(replyFault)), 2);
    options.rawLine = !cookedLine;

    int meters = 1;
    if (parser.isSet(count)) {
        bool ok = false;
        meters = parser.value(count).toInt(&ok);
        if (!ok || meters < 1 || meters > MaxMeters)
            return Fail(QStringLiteral("--count needs a whole number from 1 to %1, not '%2'")
                            .arg(MaxMeters)
                            .arg(parser.value(count)),
                        2);
    }
    QList<EmulatorOptions> perMeter(meters, options);
    for (const QString& text : parser.values(fault)) {
        if (!EmulatorFleet::ApplyFault(text, &perMeter, &error))
            return Fail(error, 2);
    }

    // Ctrl+C, a kill or the terminal going away end the serving loop.
    const EndSignalGuard endSignals;

    EmulatorFleet fleet;
    if (!fleet.Start(perMeter, &error))
        return Fail(error, 1);
    if (LoopbackLine::IsLoopbackPath(fleet.Meter(0).DevicePath()))
        return Fail(QStringLiteral("this system has no pseudo-terminals for other programs to open; "
                                   "kestralin --demo and kestralin-cli --demo run the emulator in their own process"),
                    1);
    for (const QString& device : fleet.DevicePaths())
        std::printf("%s\n", qPrintable(device));
    std::fflush(stdout);
    for (int m = 0; m < meters; ++m) {
        const EmulatorOptions& o = perMeter.at(m);
        const QString who = meters == 1 ? QString() : QStringLiteral("meter %1: ").arg(m + 1);
        std::fprintf(stderr, "kestralin-sim: %s%s version %s on %s%s%s\n", qPrintable(who), o.modelName.constData(),
                     o.versionText.constData(), qPrintable(fleet.Meter(m).DevicePath()), qPrintable(FaultText(o.faults)),
                     m == meters - 1 ? "; Ctrl+C ends" : "");
    }

    std::vector<qsizetype> shown(std::size_t(meters), 0);
    while (!EndSignalGuard::Requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!verbose)
            continue;
        for (int m = 0; m < meters; ++m) {
            const QList<QByteArray> commands = fleet.Meter(m).Commands();
            const QString who = meters == 1 ? QString() : QStringLiteral("meter %1: ").arg(m + 1);
            for (qsizetype& k = shown[std::size_t(m)]; k < commands.size(); ++k)
                std::fprintf(stderr, "kestralin-sim: %s%s\n", qPrintable(who), commands.at(k).constData());
        }
    }
    for (int m = 0; m < meters; ++m)
        fleet.Meter(m).Stop();

    int status = 0;
    for (int m = 0; m < meters; ++m) {
        if (parser.isSet(dumpMemory)
            && !fleet.Meter(m).DumpMemory(MeterFile(parser.value(dumpMemory), m + 1, meters), &error))
            status = Fail(error, ExitUsage);
        if (parser.isSet(dumpCommands)
            && !fleet.Meter(m).DumpCommands(MeterFile(parser.value(dumpCommands), m + 1, meters), &error))
            status = Fail(error, ExitUsage);
    }
    return status;
}
