// kestralin-cli detect / send / receive / ports: the equipment workflows of
// the main window, run by the same workbench, with the log on standard output.

#include "app/workbench.h"
#include "cli/cli_arguments.h"
#include "cli/cli_command.h"
#include "cli/cli_frontend.h"
#include "cli/cli_link.h"
#include "link/port_table.h"
#include "sim/equipment_emulator.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

const char* const ReceiveWarning = "Error loading equipment data. Using default.";

// What --help and a usage error say of a command.
struct CommandText {
    const char* name;
    const char* usage; // its arguments
    const char* help;
};

QString usageLine(const CommandText& command)
{
    return QStringLiteral("Usage: kestralin-cli [--demo] [--ports MAP] %1 %2")
        .arg(QLatin1String(command.name), QLatin1String(command.usage))
        .trimmed();
}

// Reads the command's arguments into parsed; the exit code when the command
// ends here (its --help was asked for, or the arguments are wrong).
std::optional<int> takeArguments(const CommandText& command, const QStringList& args, int fileCount,
                                 CliArguments& parsed)
{
    parsed = ParseCliArguments(args, fileCount);
    if (parsed.help) {
        CliOut(usageLine(command));
        CliOut(QString());
        CliOut(QLatin1String(command.help));
        return ExitOk;
    }
    if (!parsed.error.isEmpty()) {
        CliErr(QStringLiteral("kestralin-cli %1: %2").arg(QLatin1String(command.name), parsed.error));
        CliErr(usageLine(command));
        return ExitUsage;
    }
    return std::nullopt;
}

// The port table for this run; false (after saying why) when it cannot be set.
bool setUpLink(const CommandText& command, const CliOptions& options, std::unique_ptr<EquipmentEmulator>* demo)
{
    QString error;
    if (SetUpCliLink(options, demo, &error))
        return true;
    CliErr(QStringLiteral("kestralin-cli %1: %2").arg(QLatin1String(command.name), error));
    return false;
}

// ---- detect -----------------------------------------------------------------

constexpr CommandText DetectText = {
    "detect", "",
    "Scans COM1 to COM16 for an equipment of a known model and prints the log of the scan.\n"
    "Exit status: 0 when an equipment was found, 1 when none, 2 for a usage error."};

int runDetect(const CliOptions& options, const QStringList& args)
{
    CliArguments parsed;
    if (const std::optional<int> done = takeArguments(DetectText, args, 0, parsed))
        return *done;
    std::unique_ptr<EquipmentEmulator> demo;
    if (!setUpLink(DetectText, options, &demo))
        return ExitUsage;
    CliFrontEnd ui;
    Workbench workbench(ui);
    workbench.ToolsDetectExecute();
    return workbench.Detected() ? ExitOk : ExitFailed;
}

// ---- send -------------------------------------------------------------------

constexpr CommandText SendText = {
    "send", "FILE",
    "Opens the profile FILE and sends it into the equipment's memory, detecting the\n"
    "equipment first. Exit status: 0 when every line was accepted, 1 when the\n"
    "equipment was not found or a line failed, 2 for a usage or file error."};

int runSend(const CliOptions& options, const QStringList& args)
{
    CliArguments parsed;
    if (const std::optional<int> done = takeArguments(SendText, args, 1, parsed))
        return *done;
    std::unique_ptr<EquipmentEmulator> demo;
    if (!setUpLink(SendText, options, &demo))
        return ExitUsage;
    CliFrontEnd ui;
    Workbench workbench(ui);
    if (!workbench.OpenFile(parsed.files.first()))
        return ExitUsage;
    // What goes out is the whole profile; a block the file lacks (a cut file,
    // a "send" line without a command) goes out as its defaults. Say so, so
    // that nobody overwrites a meter's points with the factory ones unawares.
    const TProfile& profile = workbench.GetProfile();
    QStringList missing;
    if (!profile.HasConfig())
        missing << QStringLiteral("no configuration");
    if (!profile.HasPoints())
        missing << QStringLiteral("no detection points");
    if (!profile.HasMessages())
        missing << QStringLiteral("no text messages");
    if (!missing.isEmpty())
        CliErr(QStringLiteral("kestralin-cli send: %1 holds %2; the defaults are sent in their place")
                   .arg(parsed.files.first(), missing.join(QLatin1String(" and "))));
    return workbench.SendDataExecute() ? ExitOk : ExitFailed;
}

// ---- receive ----------------------------------------------------------------

constexpr CommandText ReceiveText = {
    "receive", "FILE",
    "Reads the configuration, the detection points and the text messages from the\n"
    "equipment, detecting it first, and saves them as the profile FILE. FILE is\n"
    "written only when every block was read. Exit status: 0 when the profile was\n"
    "received and saved, 1 when the equipment was not found or a block failed,\n"
    "2 for a usage or file error."};

int runReceive(const CliOptions& options, const QStringList& args)
{
    CliArguments parsed;
    if (const std::optional<int> done = takeArguments(ReceiveText, args, 1, parsed))
        return *done;
    const QString file = parsed.files.first();
    // Say so before the transfer, not after it, when the file cannot go there.
    const QFileInfo target(file);
    if (!target.absoluteDir().exists()) {
        CliErr(QStringLiteral("kestralin-cli receive: cannot save %1: the folder %2 does not exist")
                   .arg(file, QDir::toNativeSeparators(target.absolutePath())));
        return ExitUsage;
    }
    QString problem;
    if (target.isDir())
        problem = QStringLiteral("it is a folder");
    else if (target.exists() && !target.isFile())
        problem = QStringLiteral("it is not a regular file"); // a device or a pipe is never replaced
    else if (target.exists() && !target.isWritable())
        problem = QStringLiteral("it is not writable");
    else if (!QFileInfo(target.absolutePath()).isWritable()) // the new text is written beside FILE first
        problem = QStringLiteral("the folder %1 is not writable").arg(QDir::toNativeSeparators(target.absolutePath()));
    if (!problem.isEmpty()) {
        CliErr(QStringLiteral("kestralin-cli receive: cannot save %1: %2").arg(file, problem));
        return ExitUsage;
    }
    std::unique_ptr<EquipmentEmulator> demo;
    if (!setUpLink(ReceiveText, options, &demo))
        return ExitUsage;
    CliFrontEnd ui;
    Workbench workbench(ui);
    if (!workbench.ReceiveDataExecute()) {
        if (!ui.Captions().contains(QLatin1String("Warning")))
            CliErr(QStringLiteral("Warning: ") + QLatin1String(ReceiveWarning));
        return ExitFailed;
    }
    return workbench.SaveTo(file) ? ExitOk : ExitUsage;
}

// ---- ports ------------------------------------------------------------------

constexpr CommandText PortsText = {
    "ports", "",
    "Prints the port table in force: one line per COM name that has a device,\n"
    "COMn, a TAB and the device, then a TAB and the USB description where the\n"
    "system has one. Set the table with --ports or KESTRALIN_PORTS."};

int runPorts(const CliOptions& options, const QStringList& args)
{
    CliArguments parsed;
    if (const std::optional<int> done = takeArguments(PortsText, args, 0, parsed))
        return *done;
    std::unique_ptr<EquipmentEmulator> demo;
    if (!setUpLink(PortsText, options, &demo))
        return ExitUsage;
    const QList<PortEntry> entries = PortTable::Current().Entries();
    for (const PortEntry& entry : entries) {
        QString line = entry.name + QLatin1Char('\t') + entry.device;
        if (!entry.description.isEmpty())
            line += QLatin1Char('\t') + entry.description;
        CliOut(line);
    }
    if (entries.isEmpty())
        CliErr(QStringLiteral("kestralin-cli ports: no serial port is present or mapped"));
    return ExitOk;
}

const CliCommandRegistration detectCommand({DetectText.name, DetectText.usage, "find the equipment on COM1..COM16", &runDetect});
const CliCommandRegistration sendCommand({SendText.name, SendText.usage, "send a profile file to the equipment", &runSend});
const CliCommandRegistration receiveCommand({ReceiveText.name, ReceiveText.usage, "receive the equipment's profile into a file", &runReceive});
const CliCommandRegistration portsCommand({PortsText.name, PortsText.usage, "list the port table (COM names and devices)", &runPorts});

} // namespace
