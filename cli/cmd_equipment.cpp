// kestralin-cli detect / send / receive / ports: the equipment workflows of
// the main window, run by the same workbench, with the log on standard output.

#include "app/workbench.h"
#include "cli/cli_command.h"
#include "cli/cli_frontend.h"
#include "cli/cli_link.h"
#include "link/port_table.h"
#include "profile/pro_file.h"
#include "profile/profile_blocks.h"
#include "sim/equipment_emulator.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

const char* const ReceiveWarning = "Error loading equipment data. Using default.";

// The port table for this run; false (after saying why) when it cannot be set.
bool setUpLink(const CliCall& call, std::unique_ptr<EquipmentEmulator>* demo)
{
    QString error;
    if (SetUpCliLink(call.Global(), demo, &error))
        return true;
    call.Note(error);
    return false;
}

// ---- detect -----------------------------------------------------------------

int runDetect(CliCall& call)
{
    std::unique_ptr<EquipmentEmulator> demo;
    if (!setUpLink(call, &demo))
        return ExitUsage;
    CliFrontEnd ui;
    Workbench workbench(ui);
    workbench.ToolsDetectExecute();
    return workbench.Detected() ? ExitOk : call.Fail(QLatin1String(NoEquipmentFound));
}

// ---- send -------------------------------------------------------------------

// --verify/--no-verify, --backup/--no-backup (both on unless turned off)
// and --only; nothing and a usage error (reported) when they contradict.
std::optional<SendOptions> sendOptions(const CliCall& call, int* usage)
{
    SendOptions options;
    const auto onOff = [&](const char* on, const char* off, bool* target) {
        if (call.IsSet(on) && call.IsSet(off)) {
            *usage = call.UsageError(QStringLiteral("give --%1 or --%2, not both").arg(QLatin1String(on), QLatin1String(off)));
            return false;
        }
        *target = !call.IsSet(off);
        return true;
    };
    if (!onOff("verify", "no-verify", &options.verify) || !onOff("backup", "no-backup", &options.backup))
        return std::nullopt;
    if (call.IsSet("only")) {
        QString error;
        const std::optional<ProfileBlocks> only = ParseProfileBlocks(call.Value("only"), &error);
        if (!only) {
            *usage = call.UsageError(QStringLiteral("--only: ") + error);
            return std::nullopt;
        }
        options.only = *only;
    }
    return options;
}

int runSend(CliCall& call)
{
    const QString file = call.Argument(0);
    int usage = ExitUsage;
    const std::optional<SendOptions> options = sendOptions(call, &usage);
    if (!options)
        return usage;
    std::unique_ptr<EquipmentEmulator> demo;
    if (!setUpLink(call, &demo))
        return ExitUsage;
    CliFrontEnd ui;
    Workbench workbench(ui);
    if (!workbench.OpenFile(file))
        return ExitUsage;
    // A file with no profile in it at all (empty, random bytes, a mistyped
    // name) would put the whole default profile into the meter: only on purpose.
    if (!HoldsProfileData(workbench.Lines()) && !call.IsSet("defaults"))
        return call.FileError(QStringLiteral("%1 holds no profile data; nothing was sent").arg(CliCall::Shown(file)));
    // What goes out is the whole profile; a block the file lacks (a cut file,
    // a "send" line without a command) goes out as its defaults. Say so, so
    // that nobody overwrites a meter's points with the factory ones unawares.
    const TProfile& profile = workbench.GetProfile();
    QStringList missing;
    if (!profile.HasConfig() && options->only.config)
        missing << QStringLiteral("no configuration");
    if (!profile.HasPoints() && options->only.points)
        missing << QStringLiteral("no detection points");
    if (!profile.HasMessages() && options->only.messages)
        missing << QStringLiteral("no text messages");
    if (!missing.isEmpty())
        call.Note(QStringLiteral("%1 holds %2; the defaults are sent in their place")
                      .arg(CliCall::Shown(file), missing.join(QLatin1String(" and "))));
    workbench.SetSendOptions(*options);
    if (workbench.SendDataExecute())
        return ExitOk;
    if (!workbench.Detected())
        return call.Fail(QLatin1String(NoEquipmentFound));
    const TransferResult& result = workbench.LastSendResult();
    if (result.status == TransferResult::Status::BackupFailed)
        return call.Fail(QStringLiteral("--no-backup sends without a backup"));
    // A refused or unanswered line is only in the log: say on standard
    // error too where the send stopped, so that "send >/dev/null" says why.
    if (result.status == TransferResult::Status::Failed) {
        // The link's reason names the port and its device; without one, the port.
        const QString why = result.reason.isEmpty()
            ? QStringLiteral("%1: the equipment refused it or did not answer").arg(workbench.StatusPanel(2))
            : result.reason;
        return call.Fail(QStringLiteral("%1 not sent completely: line %2 of %3 failed: %4")
                             .arg(CliCall::Shown(file))
                             .arg(result.failedAt)
                             .arg(result.total)
                             .arg(why));
    }
    return ExitFailed; // the message box on standard error said why
}

// ---- receive ----------------------------------------------------------------

int runReceive(CliCall& call)
{
    const QString file = call.Argument(0);
    // Say so before the transfer, not after it, when the file cannot go there.
    const QFileInfo target(file);
    if (!target.absoluteDir().exists()) {
        return call.FileError(QStringLiteral("cannot save %1: the folder %2 does not exist")
                                  .arg(CliCall::Shown(file), CliCall::Shown(QDir::toNativeSeparators(target.absolutePath()))));
    }
    QString problem;
    if (target.isDir())
        problem = QStringLiteral("it is a folder");
    else if (IsLinkLoop(file))
        problem = LinkLoopReason(); // the save would replace the link with a file
    else if (target.exists() && !target.isFile())
        problem = QStringLiteral("it is not a regular file"); // a device or a pipe is never replaced
    else if (target.exists() && !target.isWritable())
        problem = QStringLiteral("it is not writable");
    else if (!QFileInfo(target.absolutePath()).isWritable()) // the new text is written beside FILE first
        problem = QStringLiteral("the folder %1 is not writable")
                      .arg(CliCall::Shown(QDir::toNativeSeparators(target.absolutePath())));
    if (!problem.isEmpty())
        return call.FileError(QStringLiteral("cannot save %1: %2").arg(CliCall::Shown(file), problem));
    std::unique_ptr<EquipmentEmulator> demo;
    if (!setUpLink(call, &demo))
        return ExitUsage;
    CliFrontEnd ui;
    Workbench workbench(ui);
    if (!workbench.ReceiveDataExecute()) {
        if (!workbench.Detected())
            return call.Fail(QLatin1String(NoEquipmentFound)); // nothing was loaded, nor used in its place
        if (!ui.Captions().contains(QLatin1String("Warning")))
            CliErr(QStringLiteral("Warning: ") + QLatin1String(ReceiveWarning));
        return ExitFailed;
    }
    return workbench.SaveTo(file) ? ExitOk : ExitUsage;
}

// ---- ports ------------------------------------------------------------------

int runPorts(CliCall& call)
{
    std::unique_ptr<EquipmentEmulator> demo;
    if (!setUpLink(call, &demo))
        return ExitUsage;
    const QList<PortEntry> entries = PortTable::Current().Entries();
    for (const PortEntry& entry : entries) {
        QString line = entry.name + QLatin1Char('\t') + entry.device;
        if (!entry.description.isEmpty())
            line += QLatin1Char('\t') + entry.description;
        CliOut(line);
    }
    if (entries.isEmpty())
        call.Note(QStringLiteral("no serial port is present or mapped"));
    return ExitOk;
}

const CliCommandRegistration detectCommand({
    .name = "detect",
    .summary = "find the equipment on COM1..COM16",
    .help = "Scans COM1 to COM16 for an equipment of a known model and prints the log of the scan.\n"
            "Exit status: 0 when an equipment was found, 1 when none, 2 for a usage error.",
    .run = runDetect,
});

const CliCommandRegistration sendCommand({
    .name = "send",
    .arguments = "FILE",
    .summary = "send a profile file to the equipment",
    .help = "Opens the profile FILE and sends it into the equipment's memory, detecting the\n"
            "equipment first. A FILE that holds no configuration, point or message line\n"
            "at all is refused (nothing is sent) unless --defaults asks for the default\n"
            "profile in its place.\n"
            "\n"
            "Before the first write the equipment's present contents of the blocks about to\n"
            "be written are saved as a .pro backup in the data folder (see `backups`); a\n"
            "backup that cannot be read or saved stops the send before anything is written.\n"
            "After the last write the blocks are read back and compared, field by field,\n"
            "with what was sent; a difference, or a record that cannot be read back, fails\n"
            "the send, and the equipment is not restarted (\"*RST\" is not sent). Restoring a\n"
            "backup is an ordinary send of the backup file.\n"
            "\n"
            "Exit status: 0 when every line was accepted (and read back as sent), 1 when the\n"
            "equipment was not found, a line failed, the backup failed or the read-back\n"
            "differs, 2 for a usage or file error.",
    .options = {
        {"defaults", "Send the default profile when FILE holds no profile data, instead of refusing it."},
        {"verify", "Read back and compare what was sent before restarting the equipment (the default)."},
        {"no-verify", "Do not read back what was sent."},
        {"backup", "Back up the equipment's blocks before overwriting them (the default)."},
        {"no-backup", "Send without a backup."},
        {"only", "Send only the data lines of these blocks: config, points, messages, "
                 "comma-separated (for example --only messages).", "BLOCKS"},
    },
    .run = runSend,
});

const CliCommandRegistration receiveCommand({
    .name = "receive",
    .arguments = "FILE",
    .summary = "receive the equipment's profile into a file",
    .help = "Reads the configuration, the detection points and the text messages from the\n"
            "equipment, detecting it first, and saves them as the profile FILE. FILE is\n"
            "written only when every block was read. Exit status: 0 when the profile was\n"
            "received and saved, 1 when the equipment was not found or a block failed,\n"
            "2 for a usage or file error.",
    .run = runReceive,
});

const CliCommandRegistration portsCommand({
    .name = "ports",
    .summary = "list the port table (COM names and devices)",
    .help = "Prints the port table in force: one line per COM name that has a device,\n"
            "COMn, a TAB and the device, then a TAB and the USB description where the\n"
            "system has one. Set the table with --ports or KESTRALIN_PORTS.",
    .run = runPorts,
});

} // namespace
