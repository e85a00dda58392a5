// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/start_options.h"

#include "cmdline/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QtGlobal>

namespace {

const char* const Description =
    "Prepares, stores, sends and receives the profile of a hand-held satellite\n"
    "signal analyser. FILE.pro is opened at start.\n"
    "\n"
    "Without a display, use the command-line tool: kestralin-cli --help";

// The window system's own options (-platform offscreen, -style fusion, ...):
// QApplication takes them; here they are only let through.
const char* const WindowSystemOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowtitle", "qwindowicon", "display",
                                           "geometry", "style", "stylesheet", "session", "qmljsdebugger"};
const char* const WindowSystemSwitches[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

struct StartParser {
    QCommandLineParser parser;
    QCommandLineOption demo{QStringLiteral("demo"), QStringLiteral("Run against emulated equipment on COM3 (no hardware needed).")};
    QCommandLineOption monitor{QStringLiteral("monitor"), QStringLiteral("Make the Tools > Monitor command available.")};
    QCommandLineOption ports{QStringLiteral("ports"),
                             QStringLiteral("The port table, as COM1=/dev/ttyUSB0,COM3=/dev/ttyACM0 (overrides KESTRALIN_PORTS)."),
                             QStringLiteral("MAP")};
    QCommandLineOption demoFleet{QStringLiteral("demo-fleet"),
                                 QStringLiteral("Run against N emulated meters as COM1..COMN (no hardware needed; for Tools > "
                                                "Program several meters)."),
                                 QStringLiteral("N")};

    StartParser()
    {
        PrepareParser(parser, QLatin1String(Description));
        // -platform and the other window-system options have one dash.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({demo, monitor, ports, demoFleet});
        for (const char* name : WindowSystemOptions) {
            QCommandLineOption option(QLatin1String(name), QString(), QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char* name : WindowSystemSwitches) {
            QCommandLineOption option(QString::fromLatin1(name), QStringLiteral(""));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }
};

} // namespace

std::optional<StartOptions> ParseStartOptions(const QStringList& args, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    StartParser p;
    if (!p.parser.parse(QStringList{QStringLiteral("kestralin")} + args))
        return fail(ParseErrorText(p.parser) + QStringLiteral(" (try --help)"));
    StartOptions options;
    options.help = HelpAsked(p.parser);
    options.version = VersionAsked(p.parser);
    options.demo = p.parser.isSet(p.demo);
    options.monitor = p.parser.isSet(p.monitor);
    if (p.parser.isSet(p.ports)) {
        options.ports = p.parser.value(p.ports);
        options.portsGiven = true;
    }
    const QStringList files = p.parser.positionalArguments();
    if (files.size() > 1)
        return fail(QStringLiteral("only one file can be opened at start, got '%1' and '%2'").arg(files[0], files[1]));
    options.file = files.value(0);
    if (options.demo && options.portsGiven)
        return fail(QStringLiteral("--demo maps the emulated equipment as COM3 and cannot be combined with --ports"));
    if (p.parser.isSet(p.demoFleet)) {
        bool ok = false;
        options.demoFleet = p.parser.value(p.demoFleet).toInt(&ok);
        if (!ok || options.demoFleet < 1 || options.demoFleet > 16)
            return fail(QStringLiteral("--demo-fleet needs a number of meters from 1 to 16, not '%1'").arg(p.parser.value(p.demoFleet)));
        if (options.demo)
            return fail(QStringLiteral("give either --demo or --demo-fleet, not both"));
        if (options.portsGiven)
            return fail(QStringLiteral("--demo-fleet maps the emulated meters as COM1..COM%1 and cannot be combined with --ports")
                            .arg(options.demoFleet));
    }
    return options;
}

QString StartUsage()
{
    StartParser p;
    return HelpText(p.parser, QStringLiteral("Usage: kestralin [--demo] [--monitor] [--ports MAP] [FILE.pro]"),
                    QLatin1String(Description));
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
