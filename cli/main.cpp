#include "cli/cli_command.h"
#include "profile/program_info.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

#include <algorithm>
#include <csignal>

namespace {

QMap<QString, CliCommand>& registry()
{
    static QMap<QString, CliCommand> commands;
    return commands;
}

void printHelp()
{
    CliOut(QStringLiteral("Usage: kestralin-cli [--demo] [--ports MAP] COMMAND [ARGS]"));
    CliOut(QString());
    CliOut(QStringLiteral("Commands:"));
    for (const CliCommand& c : CliCommands()) {
        QString head = QLatin1String(c.name);
        if (*c.usage)
            head += QLatin1Char(' ') + QLatin1String(c.usage);
        CliOut(QStringLiteral("  %1\n      %2").arg(head, QLatin1String(c.summary)));
    }
    CliOut(QString());
    CliOut(QStringLiteral("Options:"));
    CliOut(QStringLiteral("  --demo       run against emulated equipment on COM3 (no hardware needed)"));
    CliOut(QStringLiteral("  --ports MAP  port table, as COM1=/dev/ttyUSB0,COM3=/dev/ttyACM0 (overrides KESTRALIN_PORTS)"));
    CliOut(QStringLiteral("  --help       this text;  --version  the program version"));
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

void CliOut(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void CliErr(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int main(int argc, char** argv)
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

    CliOptions options;
    QStringList rest;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--") && !rest.isEmpty()) {
            // The command's own end of options: what follows are its
            // arguments, a FILE named "--demo" included.
            rest << args.mid(i);
            break;
        } else if (a == QLatin1String("--demo")) {
            options.demo = true;
        } else if (a == QLatin1String("--ports")) {
            if (i + 1 >= args.size()) {
                CliErr(QStringLiteral("kestralin-cli: --ports needs a value such as COM1=/dev/ttyUSB0"));
                return ExitUsage;
            }
            options.ports = args[++i];
            options.portsGiven = true;
        } else if (a.startsWith(QLatin1String("--ports="))) {
            options.ports = a.mid(8);
            options.portsGiven = true;
        } else if ((a == QLatin1String("--help") || a == QLatin1String("-h")) && rest.isEmpty()) {
            // After a command name, --help is that command's own.
            printHelp();
            return ExitOk;
        } else if (a == QLatin1String("--version")) {
            CliOut(QStringLiteral("%1 - v%2").arg(QLatin1String(ProgramName), QLatin1String(ProgramVersion)));
            return ExitOk;
        } else {
            rest << a;
        }
    }
    if (rest.isEmpty()) {
        printHelp();
        return ExitUsage;
    }
    const CliCommand* command = FindCliCommand(rest.first());
    if (!command) {
        CliErr(QStringLiteral("kestralin-cli: unknown command '%1' (try --help)").arg(rest.first()));
        return ExitUsage;
    }
    return command->run(options, rest.mid(1));
}
