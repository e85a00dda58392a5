// kestralin-sim: the equipment on a pseudo-terminal, for trying the program
// and its tools without hardware.

#include "cmdline/command_line.h"
#include "sim/equipment_emulator.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <ctime>

#include <signal.h>

namespace {

const char* const Description =
    "Emulates the satellite signal analyser on a pseudo-terminal. The first line of\n"
    "output is the device to open (for example KESTRALIN_PORTS=COM1=<device>).\n"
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

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

int Fail(const QString& message, int status)
{
    std::fprintf(stderr, "kestralin-sim: %s\n", qPrintable(message));
    return status;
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
        {"xon-interval", "Repeat XON this often while idle, ms (default 50).", "ms", 1, &options.xonIntervalMs},
    };
    const SwitchOption switches[] = {
        {"no-line-end", "Fault: reply lines without CR LF (the next XON follows 250 ms later).",
         &options.faults.noLineEnd},
        {"wire-pacing", "Send every byte at the pace of 115200 baud 8N1 (about 87 us).", &options.faults.wirePacing},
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
    parser.addOptions({model, version, reg, pro, memory, dumpMemory, dumpCommands});
    for (const CountOption& c : counts)
        parser.addOption(MakeOption(c.name, c.help, c.valueName));
    for (const SwitchOption& s : switches)
        parser.addOption(MakeOption(s.name, s.help));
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
    options.rawLine = !cookedLine;

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);

    EquipmentEmulator emulator(options);
    if (!emulator.Start(&error))
        return Fail(error, 1);
    std::printf("%s\n", qPrintable(emulator.DevicePath()));
    std::fflush(stdout);
    std::fprintf(stderr, "kestralin-sim: %s version %s on %s; Ctrl+C ends\n", options.modelName.constData(),
                 options.versionText.constData(), qPrintable(emulator.DevicePath()));

    qsizetype shown = 0;
    while (!g_stop) {
        const timespec pause {0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        if (verbose) {
            const QList<QByteArray> commands = emulator.Commands();
            for (; shown < commands.size(); ++shown)
                std::fprintf(stderr, "kestralin-sim: %s\n", commands.at(shown).constData());
        }
    }
    emulator.Stop();

    int status = 0;
    if (parser.isSet(dumpMemory) && !emulator.DumpMemory(parser.value(dumpMemory), &error))
        status = Fail(error, ExitUsage);
    if (parser.isSet(dumpCommands) && !emulator.DumpCommands(parser.value(dumpCommands), &error))
        status = Fail(error, ExitUsage);
    return status;
}
