#include "app/ui/start_options.h"

#include <QtGlobal>

std::optional<StartOptions> ParseStartOptions(const QStringList& args, QString* error)
{
    StartOptions options;
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    bool onlyFiles = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!onlyFiles && a == QLatin1String("--")) {
            onlyFiles = true;
        } else if (!onlyFiles && a == QLatin1String("--demo")) {
            options.demo = true;
        } else if (!onlyFiles && a == QLatin1String("--monitor")) {
            options.monitor = true;
        } else if (!onlyFiles && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            options.help = true;
        } else if (!onlyFiles && a == QLatin1String("--version")) {
            options.version = true;
        } else if (!onlyFiles && a == QLatin1String("--ports")) {
            if (i + 1 >= args.size())
                return fail(QStringLiteral("--ports needs a value such as COM1=/dev/ttyUSB0"));
            options.ports = args[++i];
            options.portsGiven = true;
        } else if (!onlyFiles && a.startsWith(QLatin1String("--ports="))) {
            options.ports = a.mid(8);
            options.portsGiven = true;
        } else if (!onlyFiles && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return fail(QStringLiteral("unknown option '%1' (try --help)").arg(a));
        } else if (!options.file.isEmpty()) {
            return fail(QStringLiteral("only one file can be opened at start, got '%1' and '%2'").arg(options.file, a));
        } else {
            options.file = a;
        }
    }
    if (options.demo && options.portsGiven)
        return fail(QStringLiteral("--demo maps the emulated equipment as COM3 and cannot be combined with --ports"));
    return options;
}

QString StartUsage()
{
    return QStringLiteral(
        "Usage: kestralin [--demo] [--monitor] [--ports MAP] [FILE.pro]\n"
        "\n"
        "Prepares, stores, sends and receives the profile of a hand-held satellite\n"
        "signal analyser. FILE.pro is opened at start.\n"
        "\n"
        "Options:\n"
        "  --demo       run against emulated equipment on COM3 (no hardware needed)\n"
        "  --monitor    make the Tools > Monitor command available\n"
        "  --ports MAP  port table, as COM1=/dev/ttyUSB0,COM3=/dev/ttyACM0 (overrides KESTRALIN_PORTS)\n"
        "  --help       this text;  --version  the program version\n"
        "\n"
        "Without a display, use the command-line tool: kestralin-cli --help");
}

bool DisplayAvailable(const QStringList& args)
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    // Windows and macOS always have their window system.
    (void)args;
    return true;
#endif
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return args.contains(QLatin1String("-platform")) || args.contains(QLatin1String("--platform"));
}

QString NoDisplayMessage()
{
    return QStringLiteral("kestralin: no display found (DISPLAY and WAYLAND_DISPLAY are not set), so the window "
                          "cannot open; use the command-line tool instead, e.g. kestralin-cli --demo detect");
}
