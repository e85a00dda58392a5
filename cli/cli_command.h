// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// kestralin-cli's commands and how they are registered.
//
// ADDING A COMMAND: a cmd_<group>.cpp file in cli/ (the build picks up every
// cmd_*.cpp), or a new run function in the group's file, and one registration
// at namespace scope:
//
//     int runVerify(CliCall& call)
//     {
//         const QString file = call.Argument(0);     // the count is checked already
//         bool badCount = false;
//         const int tries = call.Count("tries", 1, &badCount).value_or(3);
//         if (badCount)
//             return ExitUsage;                       // Count said why
//         FileNameAccess access(file);                // base/file_name.h, for QFile & co.
//         if (cannot read)
//             return call.FileError(QStringLiteral("cannot read %1: %2").arg(CliCall::Shown(file), why));
//         if (the equipment refused)
//             return call.Fail(QStringLiteral("COM3 refused line 12"));
//         if (call.IsSet("json")) ... print one QJsonObject with CliOut, no log lines
//         return ExitOk;
//     }
//     const CliCommandRegistration verifyCommand({
//         .name = "verify",
//         .arguments = "FILE",        // usage words: "", "FILE", "[FILE]", "FILE...", "A B"
//         .summary = "compare the equipment's memory with FILE",  // one line in --help's list
//         .help = "Reads ... (the text of `kestralin-cli verify --help`).",
//         .options = {
//             {"json", "Print the result as one JSON object: field, field, ..."},
//             {"tries", "Read each block up to N times.", "N"},
//         },
//         .run = runVerify,
//     });
//
//   The fields must come in this order (designated initializers); leave out
//   what the command does not have. Then add the command, its options and its
//   --json fields to packaging/man/kestralin-cli.1.in (tests/cli_conventions_test
//   fails until the page names them); --help, the exit-status text, the
//   argument count check and bash completion need nothing more.
//
// ADDING AN OPTION to a command: one more {names, help[, VALUE]} line in its
// .options, read with call.IsSet("name"), call.Value("name") or
// call.Count("name", minimum, &bad); the man page as above. names is the long
// name ("verify" -> --verify), or "q,quiet" for -q as well.
//
// ADDING A GLOBAL OPTION (taken before or after any command's name, like
// --demo): a field in CliOptions below, a line in GlobalOptionSpecs() and one
// in ReadGlobalOptions() in cli/main.cpp; commands read call.Global().field.
//
// Rules every command follows (the framework does the first two):
// - --help and -h print the command's help on standard output, exit 0;
// - a wrong option or argument count: "kestralin-cli NAME: why", the usage
//   line and the --help hint on standard error, exit 2;
// - the exit status: 0 done, 1 the equipment or the work failed (call.Fail),
//   2 a usage error (call.UsageError) or a file that cannot be read or
//   written (call.FileError);
// - the log lines go to standard output (CliOut, or the workbench's log
//   through CliFrontEnd); everything that explains a failure goes to standard
//   error (the calls above, call.Note, ExplainNoEquipment in cli_link.h);
// - a file name from the command line reaches the file system exactly as its
//   bytes were given: ReadProFile/WriteProFile do it themselves, other file
//   code opens FileNameAccess(name).Path() (base/file_name.h); messages
//   show names with CliCall::Shown();
// - work on the equipment shows progress on a terminal: a CliFrontEnd made
//   with CliProgress::Wanted(call.Global().quiet) does it for the workbench.

#include "cmdline/command_line.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Options every command takes, before or after its name.
struct CliOptions {
    bool demo = false;         // --demo: emulated equipment in-process on COM3
    QString ports;             // --ports MAP (overrides KESTRALIN_PORTS)
    bool portsGiven = false;
    QString demoFleet;         // --demo-fleet N: N emulated meters in-process as COM1..COMN
    bool demoFleetGiven = false;
    QString trace;             // --trace FILE: the serial trace, empty when none
    bool quiet = false;        // -q, --quiet: no progress display
};

// One option of a command: names ("json", or "q,quiet" for -q too), the
// help text, and the value's name in the help when it takes one.
struct CliOptionSpec {
    const char* names;
    const char* help;
    const char* value = nullptr;
};

class CliCall;

struct CliCommand {
    const char* name = "";
    const char* arguments = "";    // the positional arguments, as the usage line shows them
    const char* summary = "";      // one line for the command list
    const char* help = "";         // the text of NAME --help
    QList<CliOptionSpec> options = {}; // the command's own options
    int (*run)(CliCall& call) = nullptr;
};

class CliCommandRegistration {
public:
    explicit CliCommandRegistration(const CliCommand& command);
};

const CliCommand* FindCliCommand(const QString& name);
QList<CliCommand> CliCommands();

// One run of a command: its parsed options and arguments, and the ways it
// reports back.
class CliCall {
public:
    CliCall(const CliCommand& command, const CliOptions& global, const QCommandLineParser& parser);

    const CliOptions& Global() const { return m_global; }
    const char* Name() const { return m_command.name; }

    // The positional arguments, their number as the command's arguments say.
    const QStringList& Arguments() const { return m_arguments; }
    QString Argument(qsizetype i) const { return m_arguments.value(i); }

    bool IsSet(const char* option) const;
    QString Value(const char* option) const;
    // The option's whole-number value of at least minimum; nullopt when it is
    // not set; a usage error (reported, *usageError set) when it is not such a number.
    std::optional<int> Count(const char* option, int minimum, bool* usageError) const;

    // Whether the command has --json and it was given.
    bool WantsJson() const;

    // Standard error: "kestralin-cli NAME: text"; each returns its exit code.
    // With --json, Fail and FileError also print {command, error, status} on
    // standard output when the command printed no JSON yet.
    int Fail(const QString& why) const;       // ExitFailed: the equipment or the work failed
    int FileError(const QString& why) const;  // ExitUsage: a file cannot be read or written
    int UsageError(const QString& why) const; // ExitUsage, with the usage line and the --help hint
    void Note(const QString& text) const;     // a remark on standard error; the command goes on

    // A file name or other argument as a message shows it.
    static QString Shown(const QString& argument) { return ShownArgument(argument); }

    QString UsageLine() const;

private:
    void JsonFailure(const QString& why, int status) const;

    const CliCommand& m_command;
    const CliOptions& m_global;
    const QCommandLineParser& m_parser;
    QStringList m_arguments;
};

// The help of --fast-detection, which detect, send, receive and monitor take.
inline constexpr const char* FastDetectionHelp =
    "Probe every port at the same time (where the equipment was found last first) instead of one "
    "after another: the same port is found and the same log printed, in one silent wait instead of "
    "one per silent port. The setting Equipment/FastDetection=true does the same.";

// Standard output and error as the tool writes them (UTF-8, flushed per line).
void CliOut(const QString& line);
void CliErr(const QString& line);
