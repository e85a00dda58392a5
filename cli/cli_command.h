#pragma once

// kestralin-cli's commands and how they are registered.
//
// ADDING A COMMAND: a cmd_<group>.cpp file in cli/ (picked up by the build)
// with a run function and one registration at namespace scope:
//
//     int runVerify(CliCall& call)
//     {
//         const QString file = call.Argument(0);          // count already checked
//         if (call.IsSet("json")) ...
//         if (cannot read) return call.FileError(QStringLiteral("cannot read %1: %2").arg(call.Shown(file), why));
//         if (the meter said no) return call.Fail(QStringLiteral("..."));
//         return ExitOk;
//     }
//     const CliCommandRegistration verifyCommand({
//         .name = "verify",
//         .arguments = "FILE",              // "", "FILE", "[FILE]", "FILE...", "A B"
//         .summary = "compare the equipment's memory with FILE",   // one line, in the command list
//         .help = "Reads ... (paragraphs for `kestralin-cli verify --help`).",
//         .options = {
//             {"json", "Print the result as one JSON object."},
//             {"only", "Compare only BLOCK (config, points, messages).", "BLOCK"},
//         },
//         .run = runVerify,
//     });
//
// ADDING AN OPTION to a command: one more {name, help[, VALUE]} line in its
// .options; read it with call.IsSet("name") / call.Value("name") /
// call.Count("name", minimum). Names are long options (--name); "q,quiet"
// also gives -q.
//
// ADDING A GLOBAL OPTION (taken before or after the command's name): a field
// in CliOptions below, a line in GlobalOptionSpecs() and one in
// ReadGlobalOptions() in cli/main.cpp.
//
// Rules every command follows (the framework does the first three):
// - --help and -h print the command's help on standard output, exit 0;
// - a wrong option or argument count: "kestralin-cli NAME: why", the usage
//   line and the --help hint on standard error, exit 2;
// - the exit status: 0 done, 1 the equipment or the work failed (call.Fail),
//   2 a usage error (call.UsageError) or a file that cannot be read or
//   written (call.FileError);
// - the log lines go to standard output (CliOut); everything that explains a
//   failure goes to standard error (the three calls above, call.Note);
// - a file name from the command line reaches the file system exactly as
//   its bytes were given (see cli_file.h) and messages show it with
//   call.Shown().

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
    QString trace;             // --trace FILE: the serial trace, empty when none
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

    // Standard error: "kestralin-cli NAME: text"; each returns its exit code.
    int Fail(const QString& why) const;       // ExitFailed: the equipment or the work failed
    int FileError(const QString& why) const;  // ExitUsage: a file cannot be read or written
    int UsageError(const QString& why) const; // ExitUsage, with the usage line and the --help hint
    void Note(const QString& text) const;     // a remark on standard error; the command goes on

    // A file name or other argument as a message shows it.
    static QString Shown(const QString& argument) { return ShownArgument(argument); }

    QString UsageLine() const;

private:
    const CliCommand& m_command;
    const CliOptions& m_global;
    const QCommandLineParser& m_parser;
    QStringList m_arguments;
};

// Standard output and error as the tool writes them (UTF-8, flushed per line).
void CliOut(const QString& line);
void CliErr(const QString& line);
