// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli: the global options, the command registry and the dispatch
// to the commands that cmd_*.cpp files register (see cli_command.h).

#include "cli/cli_command.h"
#include "base/standard_streams.h"
#include "cli/cli_json.h"
#include "link/serial_trace.h"
#include "base/file_name.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QMap>

#include <csignal>
#include <memory>

namespace {

QMap<QString, CliCommand>& registry()
{
    static QMap<QString, CliCommand> commands;
    return commands;
}

const char* const Program = "kestralin-cli";

const char* const ExitStatusText =
    "Exit status: 0 done, 1 the equipment or the work failed, 2 a usage error or a\n"
    "file that cannot be read or written.";

// ---- global options ---------------------------------------------------------

QList<CliOptionSpec> GlobalOptionSpecs()
{
    return {
        {"demo", "Run against emulated equipment on COM3 (no hardware needed)."},
        {"ports", "The port table, as COM1=/dev/ttyUSB0,COM3=/dev/ttyACM0 (overrides KESTRALIN_PORTS).", "MAP"},
        {"demo-fleet", "Run against N emulated meters as COM1..COMN (no hardware needed; for fleet).", "N"},
        {"trace", "Write every byte on the serial line to FILE, one line per burst with time, port, "
                  "direction, hex and text (the access code shows as **).", "FILE"},
        {"q,quiet", "No progress display on standard error (there is none either when it is not a terminal)."},
    };
}

// Called for the options before the command's name, then for those after it.
void ReadGlobalOptions(const QCommandLineParser& parser, CliOptions& options)
{
    if (parser.isSet(QStringLiteral("demo")))
        options.demo = true;
    if (parser.isSet(QStringLiteral("ports"))) {
        options.ports = parser.value(QStringLiteral("ports"));
        options.portsGiven = true;
    }
    if (parser.isSet(QStringLiteral("demo-fleet"))) {
        options.demoFleet = parser.value(QStringLiteral("demo-fleet"));
        options.demoFleetGiven = true;
    }
    if (parser.isSet(QStringLiteral("trace"))) {
        // Kept as given: a name that is not UTF-8 is reached by TraceForCommand.
        options.trace = parser.value(QStringLiteral("trace"));
    }
    if (parser.isSet(QStringLiteral("quiet")))
        options.quiet = true;
}

// The trace runs for the whole command. One that cannot be written is said
// once on standard error; the command goes on without it. A name that is not
// UTF-8 is made under its own bytes and written through its handle; messages
// show the name as given.
class TraceForCommand {
public:
    explicit TraceForCommand(const QString& path)
    {
        if (path.isEmpty())
            return;
        QString target = path;
        QString error;
        if (HasRawBytes(path)) {
            if (!CreateFileNamed(path, &error)) {
                CliErr(QStringLiteral("kestralin-cli: Unable to start the serial trace \"%1\": %2; going on without it")
                           .arg(ShownFileName(path), error));
                return;
            }
            m_access = std::make_unique<FileNameAccess>(path);
            target = m_access->Path();
        }
        const QString shown = ShownFileName(path);
        const auto named = [target, shown](QString text) { return text.replace(target, shown); };
        SerialTrace::SetFailureHandler([named](const QString& why) { CliErr(QStringLiteral("kestralin-cli: %1").arg(named(why))); });
        if (!SerialTrace::Start(target, &error))
            CliErr(QStringLiteral("kestralin-cli: %1; going on without it").arg(named(error)));
    }
    ~TraceForCommand()
    {
        SerialTrace::Stop();
        SerialTrace::SetFailureHandler(nullptr);
    }
    TraceForCommand(const TraceForCommand&) = delete;
    TraceForCommand& operator=(const TraceForCommand&) = delete;

private:
    std::unique_ptr<FileNameAccess> m_access;
};

// -----------------------------------------------------------------------------

QCommandLineOption makeOption(const CliOptionSpec& spec)
{
    const QStringList names = QString::fromLatin1(spec.names).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return spec.value ? QCommandLineOption(names, QString::fromUtf8(spec.help), QString::fromLatin1(spec.value))
                      : QCommandLineOption(names, QString::fromUtf8(spec.help));
}

void addOptions(QCommandLineParser& parser, const QList<CliOptionSpec>& specs)
{
    for (const CliOptionSpec& spec : specs)
        parser.addOption(makeOption(spec));
}

QString commandList()
{
    QString text = QStringLiteral("Commands:");
    for (const CliCommand& c : CliCommands()) {
        QString head = QLatin1String(c.name);
        if (*c.arguments)
            head += QLatin1Char(' ') + QLatin1String(c.arguments);
        text += QStringLiteral("\n  %1\n      %2").arg(head, QLatin1String(c.summary));
    }
    return text + QStringLiteral("\n\nkestralin-cli COMMAND --help shows a command's options.\n") + QLatin1String(ExitStatusText);
}

QString programHelp(const QCommandLineParser& parser)
{
    return HelpText(parser, QStringLiteral("Usage: kestralin-cli [options] COMMAND [ARGS]"),
                    QStringLiteral("Prepares, sends and receives the profile of a satellite signal analyser\n"
                                   "from the command line.\n\n")
                        + commandList());
}

// The positional arguments a command's arguments text allows: "FILE",
// "[FILE]", "FILE..." and "[FILE...]" words.
struct ArgumentWord {
    QString name;
    bool optional = false;
    bool repeated = false;
};

QList<ArgumentWord> argumentWords(const char* arguments)
{
    QList<ArgumentWord> words;
    for (QString w : QString::fromLatin1(arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ArgumentWord word;
        word.optional = w.startsWith(QLatin1Char('['));
        word.repeated = w.contains(QLatin1String("..."));
        w.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1String("..."));
        word.name = w;
        words << word;
    }
    return words;
}

// Empty when the arguments fit, else what is wrong with them.
QString checkArguments(const CliCommand& command, const QStringList& given)
{
    const QList<ArgumentWord> words = argumentWords(command.arguments);
    const bool repeated = !words.isEmpty() && words.last().repeated;
    const qsizetype required = std::count_if(words.begin(), words.end(), [](const ArgumentWord& w) { return !w.optional; });
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (given[i].isEmpty() && !words.isEmpty())
            return QStringLiteral("%1 is empty").arg(words.value(i, words.last()).name);
    }
    if (given.size() < required)
        return QStringLiteral("missing %1").arg(words[given.size()].name);
    if (!repeated && given.size() > words.size()) {
        if (words.size() == 1)
            return QStringLiteral("one %1 only, got %2").arg(words[0].name).arg(given.size());
        return QStringLiteral("unexpected argument '%1'").arg(ShownArgument(given[words.size()]));
    }
    return QString();
}

// The long names of the options in specs ("json", "ports").
QStringList longNames(const QList<CliOptionSpec>& specs)
{
    QStringList names;
    for (const CliOptionSpec& spec : specs)
        names << QString::fromLatin1(spec.names).split(QLatin1Char(',')).last();
    return names;
}

// What a failed parse says, with the option that was meant when one was mistyped.
QString parseErrorWithSuggestion(const QCommandLineParser& parser, const QList<CliOptionSpec>& specs)
{
    QString text = ParseErrorText(parser);
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString meant = ClosestName(unknown.constFirst(), longNames(specs) + QStringList {
            QStringLiteral("help"), QStringLiteral("version")});
        if (!meant.isEmpty())
            text += QStringLiteral("; did you mean '--%1'?").arg(meant);
    }
    return text;
}

// An option that takes a value may be given once: a second --ports (before
// or after the command's name) would otherwise silently replace the first.
QString repeatedOption(const QCommandLineParser& global, const QCommandLineParser& command,
                       const QList<CliOptionSpec>& commandSpecs)
{
    const QStringList globalNames = longNames(GlobalOptionSpecs());
    for (const CliOptionSpec& spec : commandSpecs + GlobalOptionSpecs()) {
        if (!spec.value)
            continue;
        const QString name = QString::fromLatin1(spec.names).split(QLatin1Char(',')).last();
        const qsizetype given = command.values(name).size() + (globalNames.contains(name) ? global.values(name).size() : 0);
        if (given > 1)
            return QStringLiteral("--%1 given more than once; give it once").arg(name);
    }
    return QString();
}

} // namespace

CliCommandRegistration::CliCommandRegistration(const CliCommand& command)
{
    registry().insert(QLatin1String(command.name), command);
}

const CliCommand* FindCliCommand(const QString& name)
{
    auto it = registry().constFind(name);
    return it == registry().constEnd() ? nullptr : &it.value();
}

QList<CliCommand> CliCommands()
{
    return registry().values();
}

CliCall::CliCall(const CliCommand& command, const CliOptions& global, const QCommandLineParser& parser)
    : m_command(command), m_global(global), m_parser(parser), m_arguments(parser.positionalArguments())
{
}

bool CliCall::IsSet(const char* option) const
{
    return m_parser.isSet(QLatin1String(option));
}

QString CliCall::Value(const char* option) const
{
    return m_parser.value(QLatin1String(option));
}

std::optional<int> CliCall::Count(const char* option, int minimum, bool* usageError) const
{
    *usageError = false;
    if (!IsSet(option))
        return std::nullopt;
    const QString text = Value(option);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= minimum)
        return value;
    UsageError(QStringLiteral("--%1 takes a whole number from %2 on, not '%3'")
                   .arg(QLatin1String(option))
                   .arg(minimum)
                   .arg(Shown(text)));
    *usageError = true;
    return std::nullopt;
}

bool CliCall::WantsJson() const
{
    for (const CliOptionSpec& spec : m_command.options) {
        if (QLatin1String(spec.names) == QLatin1String("json"))
            return IsSet("json");
    }
    return false;
}

// With --json, a command that ends before its result still prints one object
// on standard output, so that a script reading it always gets one.
void CliCall::JsonFailure(const QString& why, int status) const
{
    if (!WantsJson() || JsonPrinted())
        return;
    const QJsonObject error {
        {QStringLiteral("command"), QLatin1String(m_command.name)},
        {QStringLiteral("error"), why},
        {QStringLiteral("status"), status},
    };
    // The fleet prints JSON Lines: the error is one line too.
    if (QLatin1String(m_command.name) == QLatin1String("fleet"))
        PrintJsonLine(error);
    else
        PrintJson(error);
}

int CliCall::Fail(const QString& why) const
{
    Note(why);
    JsonFailure(why, ExitFailed);
    return ExitFailed;
}

int CliCall::FileError(const QString& why) const
{
    Note(why);
    JsonFailure(why, ExitUsage);
    return ExitUsage;
}

int CliCall::UsageError(const QString& why) const
{
    Note(why);
    CliErr(UsageLine());
    CliErr(QStringLiteral("Try 'kestralin-cli %1 --help' for more information.").arg(QLatin1String(m_command.name)));
    return ExitUsage;
}

void CliCall::Note(const QString& text) const
{
    CliErr(QStringLiteral("kestralin-cli %1: %2").arg(QLatin1String(m_command.name), text));
}

QString CliCall::UsageLine() const
{
    QString line = QStringLiteral("Usage: kestralin-cli [global options] %1").arg(QLatin1String(m_command.name));
    if (!m_command.options.isEmpty())
        line += QLatin1String(" [options]");
    if (*m_command.arguments)
        line += QLatin1Char(' ') + QLatin1String(m_command.arguments);
    return line;
}

void CliOut(const QString& line)
{
    PrintOut(line);
}

void CliErr(const QString& line)
{
    PrintErr(line);
}

namespace {

int runProgram(int argc, char** argv);

} // namespace

// A write to standard output or standard error that failed (a full disk, a
// closed pipe) makes the run fail, whatever the command did.
int main(int argc, char** argv)
{
    ReserveStandardStreams();
    const int status = runProgram(argc, argv);
    return FinishOutput(QStringLiteral("kestralin-cli"), status);
}

namespace {

int runProgram(int argc, char** argv)
{
#ifdef SIGPIPE
    // A reader of the log that goes away (`| head`, `| grep -q`) must not kill
    // a transfer half-way: the meter would keep half a profile and a received
    // one would never be saved. Writes to a closed pipe just fail.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestralin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kestralin"));
    const QStringList args = ArgumentsFromBytes(argc, argv);

    // The options before the command's name; everything from the name on is the command's.
    QCommandLineParser global;
    PrepareParser(global, QString(), true);
    addOptions(global, GlobalOptionSpecs());
    if (!global.parse(args)) {
        CliErr(QStringLiteral("kestralin-cli: %1").arg(parseErrorWithSuggestion(global, GlobalOptionSpecs())));
        CliErr(QStringLiteral("Try 'kestralin-cli --help' for more information."));
        return ExitUsage;
    }
    if (VersionAsked(global)) {
        CliOut(VersionLine(QLatin1String(Program)));
        return ExitOk;
    }
    const QStringList rest = global.positionalArguments();
    if (HelpAsked(global)) {
        CliOut(programHelp(global));
        return ExitOk;
    }
    if (rest.isEmpty()) {
        CliErr(QStringLiteral("kestralin-cli: missing COMMAND"));
        CliErr(QStringLiteral("Usage: kestralin-cli [options] COMMAND [ARGS]"));
        CliErr(QStringLiteral("Try 'kestralin-cli --help' for the commands."));
        return ExitUsage;
    }
    const CliCommand* command = FindCliCommand(rest.first());
    if (!command) {
        QStringList names;
        for (const CliCommand& c : CliCommands())
            names << QLatin1String(c.name);
        const QString meant = ClosestName(rest.first(), names);
        CliErr(QStringLiteral("kestralin-cli: unknown command '%1'%2")
                   .arg(ShownArgument(rest.first()),
                        meant.isEmpty() ? QStringLiteral(" (try --help)") : QStringLiteral("; did you mean '%1'?").arg(meant)));
        if (!meant.isEmpty())
            CliErr(QStringLiteral("Try 'kestralin-cli --help' for the commands."));
        return ExitUsage;
    }

    QCommandLineParser parser;
    PrepareParser(parser, QString());
    addOptions(parser, command->options);
    addOptions(parser, GlobalOptionSpecs());
    CliOptions options;
    const bool parsed = parser.parse(QStringList{args.first()} + rest.mid(1));
    CliCall call(*command, options, parser);
    if (!parsed)
        return call.UsageError(parseErrorWithSuggestion(parser, command->options + GlobalOptionSpecs()));
    if (HelpAsked(parser)) {
        QString description = QString::fromUtf8(command->help);
        if (!description.contains(QLatin1String("Exit status")))
            description += QLatin1String("\n\n") + QLatin1String(ExitStatusText);
        // The command's own options, then the global ones under their own heading.
        QCommandLineParser own;
        PrepareParser(own, QString());
        addOptions(own, command->options);
        QCommandLineParser globals;
        addOptions(globals, GlobalOptionSpecs());
        QString globalList = HelpText(globals, QString(), QString()).trimmed();
        globalList.replace(QLatin1String("Options:"), QLatin1String("Global options:"));
        CliOut(HelpText(own, call.UsageLine(), description) + QLatin1String("\n\n") + globalList);
        return ExitOk;
    }
    if (VersionAsked(parser)) {
        CliOut(VersionLine(QLatin1String(Program)));
        return ExitOk;
    }
    if (const QString repeated = repeatedOption(global, parser, command->options);
        !repeated.isEmpty())
        return call.UsageError(repeated);
    ReadGlobalOptions(global, options);
    ReadGlobalOptions(parser, options);
    const QString wrong = checkArguments(*command, call.Arguments());
    if (!wrong.isEmpty())
        return call.UsageError(wrong);
    const TraceForCommand trace(options.trace);
    return command->run(call);
}

} // namespace
