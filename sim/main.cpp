// kestralin-sim: the equipment on a pseudo-terminal, for trying the program
// and its tools without hardware.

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

bool ReadCount(const QCommandLineParser& parser, const QCommandLineOption& option, int* value, int minimum)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int v = parser.value(option).toInt(&ok);
    if (!ok || v < minimum) {
        std::fprintf(stderr, "kestralin-sim: --%s needs a whole number of at least %d, not '%s'\n",
                     qPrintable(option.names().constFirst()), minimum, qPrintable(parser.value(option)));
        return false;
    }
    *value = v;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestralin-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addHelpOption();
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Model name in the *?NAM reply (default KESTRALIN+)."),
                                   QStringLiteral("name"));
    const QCommandLineOption version(QStringLiteral("version-text"),
                                     QStringLiteral("Version text in the *?VER reply (default 3.39)."),
                                     QStringLiteral("text"));
    const QCommandLineOption reg(QStringLiteral("register"),
                                 QStringLiteral("Register 00 value, hexadecimal (default 00FF)."),
                                 QStringLiteral("hex"));
    const QCommandLineOption pro(QStringLiteral("pro"),
                                 QStringLiteral("Initial memory from the memory writes of a .pro file."),
                                 QStringLiteral("file"));
    const QCommandLineOption memory(QStringLiteral("memory"),
                                    QStringLiteral("Initial memory from a raw dump (up to 8192 bytes)."),
                                    QStringLiteral("file"));
    const QCommandLineOption dumpMemory(QStringLiteral("dump-memory"),
                                        QStringLiteral("At exit, write the memory (8192 raw bytes) to this file."),
                                        QStringLiteral("file"));
    const QCommandLineOption dumpCommands(QStringLiteral("dump-commands"),
                                          QStringLiteral("At exit, write every command line received, one a line."),
                                          QStringLiteral("file"));
    const QCommandLineOption nakAtWrite(QStringLiteral("nak-at-write"),
                                        QStringLiteral("Fault: NAK the n-th memory write (1 = first); it is not stored."),
                                        QStringLiteral("n"));
    const QCommandLineOption silentAfter(QStringLiteral("silent-after"),
                                         QStringLiteral("Fault: after the n-th command send nothing at all any more "
                                                        "(0 = silent from the start)."),
                                         QStringLiteral("n"));
    const QCommandLineOption garbageAfter(QStringLiteral("garbage-after"),
                                          QStringLiteral("Fault: after the n-th command stream bytes that are no "
                                                         "handshake byte, without pause (0 = from the start)."),
                                          QStringLiteral("n"));
    const QCommandLineOption noLineEnd(QStringLiteral("no-line-end"),
                                       QStringLiteral("Fault: reply lines without CR LF (the next XON follows "
                                                      "250 ms later)."));
    const QCommandLineOption replyDelay(QStringLiteral("reply-delay"),
                                        QStringLiteral("Fault: wait this many ms between ACK and the reply line."),
                                        QStringLiteral("ms"));
    const QCommandLineOption wirePacing(QStringLiteral("wire-pacing"),
                                        QStringLiteral("Send every byte at the pace of 115200 baud 8N1 (about 87 us)."));
    const QCommandLineOption xonInterval(QStringLiteral("xon-interval"),
                                         QStringLiteral("Repeat XON this often while idle, ms (default 50)."),
                                         QStringLiteral("ms"));
    const QCommandLineOption cooked(QStringLiteral("cooked-line"),
                                    QStringLiteral("Leave the terminal's usual line settings (echo, line editing, "
                                                   "XON/XOFF flow control) for the opening program to turn off."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Print every command line received on standard error."));
    parser.addOptions({model, version, reg, pro, memory, dumpMemory, dumpCommands, nakAtWrite, silentAfter,
                       garbageAfter, noLineEnd, replyDelay, wirePacing, xonInterval, cooked, verbose});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kestralin-sim: unexpected argument '%s' (see --help)\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 2;
    }

    EmulatorOptions options;
    if (parser.isSet(model))
        options.modelName = parser.value(model).toLatin1();
    if (parser.isSet(version))
        options.versionText = parser.value(version).toLatin1();
    if (parser.isSet(reg)) {
        bool ok = false;
        const uint v = parser.value(reg).toUInt(&ok, 16);
        if (!ok || v > 0xFFFF) {
            std::fprintf(stderr, "kestralin-sim: --register needs up to four hexadecimal digits, not '%s'\n",
                         qPrintable(parser.value(reg)));
            return 2;
        }
        options.registerValue = static_cast<std::uint16_t>(v);
    }
    if (parser.isSet(pro) && parser.isSet(memory)) {
        std::fprintf(stderr, "kestralin-sim: give either --pro or --memory, not both\n");
        return 2;
    }
    QString error;
    if (parser.isSet(pro) && !EquipmentEmulator::LoadProFile(parser.value(pro), &options.memory, &error)) {
        std::fprintf(stderr, "kestralin-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(memory) && !EquipmentEmulator::LoadMemoryDump(parser.value(memory), &options.memory, &error)) {
        std::fprintf(stderr, "kestralin-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (!ReadCount(parser, nakAtWrite, &options.faults.nakAtWrite, 1)
        || !ReadCount(parser, silentAfter, &options.faults.silentAfter, 0)
        || !ReadCount(parser, garbageAfter, &options.faults.garbageAfter, 0)
        || !ReadCount(parser, replyDelay, &options.faults.replyDelayMs, 0)
        || !ReadCount(parser, xonInterval, &options.xonIntervalMs, 1))
        return 2;
    options.faults.noLineEnd = parser.isSet(noLineEnd);
    options.faults.wirePacing = parser.isSet(wirePacing);
    options.rawLine = !parser.isSet(cooked);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);

    EquipmentEmulator emulator(options);
    if (!emulator.Start(&error)) {
        std::fprintf(stderr, "kestralin-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(emulator.DevicePath()));
    std::fflush(stdout);
    std::fprintf(stderr, "kestralin-sim: %s version %s on %s; Ctrl+C ends\n", options.modelName.constData(),
                 options.versionText.constData(), qPrintable(emulator.DevicePath()));

    qsizetype shown = 0;
    while (!g_stop) {
        const timespec pause {0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        if (parser.isSet(verbose)) {
            const QList<QByteArray> commands = emulator.Commands();
            for (; shown < commands.size(); ++shown)
                std::fprintf(stderr, "kestralin-sim: %s\n", commands.at(shown).constData());
        }
    }
    emulator.Stop();

    int status = 0;
    if (parser.isSet(dumpMemory) && !emulator.DumpMemory(parser.value(dumpMemory), &error)) {
        std::fprintf(stderr, "kestralin-sim: %s\n", qPrintable(error));
        status = 1;
    }
    if (parser.isSet(dumpCommands) && !emulator.DumpCommands(parser.value(dumpCommands), &error)) {
        std::fprintf(stderr, "kestralin-sim: %s\n", qPrintable(error));
        status = 1;
    }
    return status;
}
