// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli detect / send / receive / ports: the equipment workflows of
// the main window, run by the same workbench, with the log on standard output.

#include "app/workbench.h"
#include "base/end_signals.h"
#include "cli/cli_command.h"
#include "cli/cli_frontend.h"
#include "cli/cli_json.h"
#include "cli/cli_link.h"
#include "link/port_table.h"
#include "profile/pro_file.h"
#include "profile/profile_blocks.h"
#include "base/file_name.h"
#include "sim/equipment_emulator.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

// The port table for this run; false (after saying why) when it cannot be set.
bool setUpLink(const CliCall& call, CliDemo* demo)
{
    QString error;
    if (SetUpCliLink(call.Global(), demo, &error))
        return true;
    call.Note(error);
    return false;
}

// --fast-detection, or the setting Equipment/FastDetection, probes every port at once.
void UseFastDetection(const CliCall& call, Workbench& workbench)
{
    if (call.IsSet("fast-detection"))
        workbench.SetFastDetection(true);
}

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

// The workbench's front end for this command: the log on standard output
// (kept back with --json), the progress on a terminal's standard error.
CliFrontEnd frontEndFor(const CliCall& call)
{
    return CliFrontEnd(!call.IsSet("json"), CliProgress::Wanted(call.Global().quiet), call.Name());
}

// After a transfer that failed on the detected equipment: that it failed, and
// what the link and the lines reported.
void explainTransferFailure(const CliCall& call, const CliFrontEnd& ui, const QString& what)
{
    call.Note(what);
    for (const QString& problem : ui.Problems())
        call.Note(problem);
}

// Ctrl+C, SIGTERM or SIGHUP during the work: the exit status 128 + the signal.
int interruptedStatus()
{
    return 128 + EndSignalGuard::Received();
}

// Until the command ends, an end signal stops the workbench's scan or
// transfer at its next line or read instead of killing the process with the
// port and its lock file held.
void stopOnEndSignals(Workbench& workbench)
{
    workbench.SetStopRequest([] { return EndSignalGuard::Requested(); });
}

// The equipment as the --json results name it; null when none was found.
QJsonValue equipmentJson(const Workbench& workbench)
{
    if (!workbench.Detected())
        return QJsonValue::Null;
    const int index = workbench.DetectedPortIndex();
    return QJsonObject{
        {QStringLiteral("port"), PortTable::NameOf(index)},
        {QStringLiteral("device"), PortTable::Current().DevicePath(index)},
        {QStringLiteral("model"), workbench.ModelName()},
        {QStringLiteral("version"), workbench.VersionText()},
    };
}

// What went wrong, each with its port and line where it has them: what the
// scan and the transfer reported (where no equipment was found, each silent
// port too), the workflow's own reasons (extra) where they say more, and the
// messages the workflow showed when nothing more exact was said.
QJsonArray problemsJson(const CliFrontEnd& ui, const QJsonArray& extra = {}, const QString& port = QString())
{
    QJsonArray list = LinkProblemsJson(ui, extra.contains(ProblemJson(QString(), 0, NoEquipmentText())));
    for (const QJsonValue& problem : extra) {
        const QJsonObject p = problem.toObject();
        const bool said = std::any_of(list.begin(), list.end(), [&](const QJsonValue& known) {
            return known[QLatin1String("port")] == p[QLatin1String("port")]
                && known[QLatin1String("line")] == p[QLatin1String("line")] && !p[QLatin1String("line")].isNull();
        });
        if (!said)
            list.append(problem);
    }
    if (list.isEmpty()) {
        for (const QString& message : ui.Messages())
            list.append(ProblemJson(port, 0, message));
    }
    return list;
}

// The data lines a send of the whole profile, or of the --only blocks, consists of.
int dataLinesOf(const SendOptions& options)
{
    return (options.only.config ? 1 : 0) + (options.only.points ? PointCount : 0) + (options.only.messages ? MessageCount : 0);
}

// Why a send failed on the detected equipment, as --json's problems name it.
QJsonArray sendProblems(const Workbench& workbench)
{
    const TransferResult& result = workbench.LastSendResult();
    const QString port = workbench.Detected() ? PortTable::NameOf(workbench.DetectedPortIndex()) : QString();
    QJsonArray list;
    switch (result.status) {
    case TransferResult::Status::Ok:
        break;
    case TransferResult::Status::Failed:
        list.append(ProblemJson(port, result.failedAt,
                                result.reason.isEmpty() ? QStringLiteral("the equipment refused it or did not answer")
                                                        : ReasonWithoutPort(result.reason)));
        break;
    case TransferResult::Status::VerifyFailed:
        if (!result.differences.isEmpty())
            list.append(ProblemJson(port, 0, QStringLiteral("the equipment did not store what was sent: %1")
                                                 .arg(DifferenceCountText(result.differences.size()))));
        if (!result.unverified.isEmpty())
            list.append(ProblemJson(port, 0, QStringLiteral("not read back: %1").arg(result.unverified.join(QLatin1String(", ")))));
        break;
    case TransferResult::Status::BackupFailed:
    case TransferResult::Status::Error:
        if (!result.reason.isEmpty())
            list.append(ProblemJson(port, 0, ReasonWithoutPort(result.reason)));
        break;
    }
    return list;
}

// ---- detect -----------------------------------------------------------------

int runDetect(CliCall& call)
{
    CliDemo demo;
    if (!setUpLink(call, &demo))
        return ExitUsage;
    CliFrontEnd ui = frontEndFor(call);
    const EndSignalGuard interrupts;
    Workbench workbench(ui);
    stopOnEndSignals(workbench);
    UseFastDetection(call, workbench);
    workbench.ToolsDetectExecute();
    if (!workbench.Detected() && EndSignalGuard::Requested()) {
        call.Note(QStringLiteral("interrupted: the scan was stopped"));
        return interruptedStatus();
    }
    if (call.IsSet("json"))
        PrintJson(QJsonObject {
            {QStringLiteral("found"), workbench.Detected()},
            {QStringLiteral("equipment"), equipmentJson(workbench)},
            {QStringLiteral("problems"), problemsJson(ui, workbench.Detected() ? QJsonArray()
                                                          : QJsonArray {ProblemJson(QString(), 0, NoEquipmentText())})},
        });
    if (!workbench.Detected()) {
        ExplainNoEquipment(call, ui, QString());
        return ExitFailed;
    }
    return ExitOk;
}

// ---- send -------------------------------------------------------------------

int runSend(CliCall& call)
{
    const QString file = call.Argument(0);
    int usage = ExitUsage;
    const std::optional<SendOptions> options = sendOptions(call, &usage);
    if (!options)
        return usage;
    CliDemo demo;
    if (!setUpLink(call, &demo))
        return ExitUsage;
    CliFrontEnd ui = frontEndFor(call);
    ui.SetTransferActivity(QStringLiteral("Sending"));
    const EndSignalGuard interrupts;
    Workbench workbench(ui);
    stopOnEndSignals(workbench);
    UseFastDetection(call, workbench);
    if (!workbench.OpenFile(file))
        return ExitUsage;
    // What the file holds decides what goes out (see SendPlan): a file with
    // no profile or with damaged lines only with --defaults, a partial file
    // only its blocks.
    const bool defaults = call.IsSet("defaults");
    workbench.SetSendDefaults(defaults);
    const DocumentCheck& check = workbench.Check();
    QStringList missing;
    if (defaults) {
        if (!check.blocks.config && options->only.config)
            missing << QStringLiteral("no configuration");
        if (!check.blocks.points && options->only.points)
            missing << QStringLiteral("no detection points");
        if (!check.blocks.messages && options->only.messages)
            missing << QStringLiteral("no text messages");
        if (!missing.isEmpty())
            call.Note(QStringLiteral("%1 holds %2; the defaults are sent in their place")
                          .arg(CliCall::Shown(file), missing.join(QLatin1String(" and "))));
    }
    workbench.SetSendOptions(*options);
    const bool sent = workbench.SendDataExecute();
    const SendPlan& plan = workbench.LastSendPlan();
    if (!plan.Go()) {
        for (const QString& line : plan.damagedLines)
            call.Note(line);
        return call.FileError(plan.refusal
                              + (plan.verdict == SendPlan::Verdict::Damaged
                                     ? QStringLiteral(" (--defaults sends the defaults in their place)")
                                     : QString()));
    }
    if (!plan.notice.isEmpty())
        call.Note(plan.notice + QStringLiteral(" (--defaults sends the defaults for the rest)"));
    if (call.IsSet("json")) {
        const TransferResult& result = workbench.LastSendResult();
        // The data lines the equipment accepted: a refused one went out but is not counted.
        const int accepted = !workbench.Detected() ? 0
            : std::max(0, workbench.SentLineCount() - (result.status == TransferResult::Status::Failed ? 1 : 0));
        SendOptions planned = *options;
        planned.only = plan.blocks;
        const QJsonArray why = workbench.Detected() ? sendProblems(workbench)
                                                    : QJsonArray {ProblemJson(QString(), 0, NoEquipmentText())};
        PrintJson(QJsonObject {
            {QStringLiteral("file"), CliCall::Shown(file)},
            {QStringLiteral("found"), workbench.Detected()},
            {QStringLiteral("sent"), sent},
            {QStringLiteral("equipment"), equipmentJson(workbench)},
            {QStringLiteral("lines"), accepted},
            {QStringLiteral("total"), dataLinesOf(planned)},
            {QStringLiteral("failed_line"), result.status == TransferResult::Status::Failed && workbench.Detected()
                                                ? QJsonValue(result.failedAt) : QJsonValue()},
            {QStringLiteral("defaults"), QJsonArray::fromStringList(missing)},
            {QStringLiteral("backup"), result.backupPath.isEmpty() || !workbench.Detected()
                                           ? QJsonValue() : QJsonValue(QDir::toNativeSeparators(result.backupPath))},
            {QStringLiteral("differences"), DifferencesJson(workbench.Detected() ? result.differences : QList<ProfileDifference>())},
            {QStringLiteral("problems"), problemsJson(ui, why, workbench.Detected() ? PortTable::NameOf(workbench.DetectedPortIndex()) : QString())},
        });
    }
    if (sent)
        return ExitOk;
    const TransferResult& result = workbench.LastSendResult();
    if (EndSignalGuard::Requested()) {
        // Where it stopped and what the meter now holds.
        const QString port = workbench.StatusPanel(2);
        QString holds;
        if (!workbench.Detected() || result.status != TransferResult::Status::Interrupted)
            holds = QStringLiteral("interrupted: nothing was sent");
        else if (result.failedAt > result.total)
            holds = QStringLiteral("interrupted while verifying: %1 holds all %2 lines of %3, not verified")
                        .arg(port).arg(result.total).arg(CliCall::Shown(file));
        else if (result.failedAt <= 1)
            holds = QStringLiteral("interrupted at line 1 of %1: %2 holds none of %3")
                        .arg(result.total).arg(port, CliCall::Shown(file));
        else
            holds = QStringLiteral("interrupted at line %1 of %2: %3 holds lines 1 to %4 of %5")
                        .arg(result.failedAt)
                        .arg(result.total)
                        .arg(port)
                        .arg(result.failedAt - 1)
                        .arg(CliCall::Shown(file));
        if (!result.backupPath.isEmpty())
            holds += QStringLiteral("; its backup: %1").arg(QDir::toNativeSeparators(result.backupPath));
        call.Note(holds);
        return interruptedStatus();
    }
    if (!workbench.Detected()) {
        ExplainNoEquipment(call, ui, QStringLiteral("; nothing was sent"));
        return ExitFailed;
    }
    if (result.status == TransferResult::Status::BackupFailed)
        return call.Fail(QStringLiteral("--no-backup sends without a backup"));
    // A refused or unanswered line is in the log: say on standard error too
    // where the send stopped, so that "send >/dev/null" says why.
    if (result.status == TransferResult::Status::Failed) {
        // The link's reason names the port and its device; without one, the port.
        const QString why = result.reason.isEmpty()
            ? QStringLiteral("%1: the equipment refused it or did not answer").arg(workbench.DetectedPortName())
            : result.reason;
        return call.Fail(QStringLiteral("%1 not sent completely: line %2 of %3 failed: %4")
                             .arg(CliCall::Shown(file))
                             .arg(result.failedAt)
                             .arg(result.total)
                             .arg(why));
    }
    explainTransferFailure(call, ui, QStringLiteral("%1 was not sent").arg(CliCall::Shown(file)));
    return ExitFailed;
}

// ---- receive ----------------------------------------------------------------

int runReceive(CliCall& call)
{
    const QString file = call.Argument(0);
    // Say so before the transfer, not after it, when the file cannot go there.
    // FileNameAccess: the name exactly as given, also when it is not UTF-8.
    const FileNameAccess access(file);
    const QString absolute = AbsoluteFileName(file);
    const QString shownFolder =
        CliCall::Shown(QDir::toNativeSeparators(absolute.left(std::max<qsizetype>(1, absolute.lastIndexOf(QLatin1Char('/'))))));
    const QString folder = access.NeedsRename() ? access.FolderPath() : QFileInfo(access.Path()).absolutePath();
    if ((access.Path().isEmpty() && !access.NeedsRename()) || !QFileInfo(folder).isDir())
        return call.FileError(
            QStringLiteral("cannot save %1: the folder %2 does not exist").arg(CliCall::Shown(file), shownFolder));
    const QFileInfo target(access.Path());
    const bool exists = !access.Path().isEmpty() && target.exists();
    QString problem;
    if (exists && target.isDir())
        problem = QStringLiteral("it is a folder");
    else if (!access.Path().isEmpty() && IsLinkLoop(access.Path()))
        problem = LinkLoopReason(); // the save would replace the link with a file
    else if (exists && !target.isFile())
        problem = QStringLiteral("it is not a regular file"); // a device or a pipe is never replaced
    else if (exists && !target.isWritable())
        problem = QStringLiteral("it is not writable");
    else if (!QFileInfo(folder).isWritable()) // the new text is written beside FILE first
        problem = QStringLiteral("the folder %1 is not writable").arg(shownFolder);
    if (!problem.isEmpty())
        return call.FileError(QStringLiteral("cannot save %1: %2").arg(CliCall::Shown(file), problem));
    CliDemo demo;
    if (!setUpLink(call, &demo))
        return ExitUsage;
    CliFrontEnd ui = frontEndFor(call);
    ui.SetTransferActivity(QStringLiteral("Receiving"));
    const EndSignalGuard interrupts;
    Workbench workbench(ui);
    stopOnEndSignals(workbench);
    UseFastDetection(call, workbench);
    const bool received = workbench.ReceiveDataExecute();
    const bool saved = received && workbench.SaveTo(file);
    if (call.IsSet("json")) {
        QJsonArray why;
        const QString port = workbench.Detected() ? PortTable::NameOf(workbench.DetectedPortIndex()) : QString();
        if (!workbench.Detected()) {
            why.append(ProblemJson(QString(), 0, NoEquipmentText()));
        } else if (const TransferResult& read = workbench.LastReceive(); !read.ok()) {
            QString reason = read.reason.isEmpty() ? QStringLiteral("the equipment did not answer") : ReasonWithoutPort(read.reason);
            if (!read.failedBlocks.isEmpty())
                reason += QStringLiteral(" (not read: %1)").arg(read.failedBlocks.join(QLatin1String(", ")));
            why.append(ProblemJson(port, 0, reason));
        }
        PrintJson(QJsonObject {
            {QStringLiteral("file"), CliCall::Shown(file)},
            {QStringLiteral("found"), workbench.Detected()},
            {QStringLiteral("received"), received},
            {QStringLiteral("saved"), saved},
            {QStringLiteral("equipment"), equipmentJson(workbench)},
            {QStringLiteral("blocks"), workbench.Detected() ? ui.Done() : 0},
            {QStringLiteral("total"), TransferEngine::ReceiveReadCount()},
            {QStringLiteral("problems"), problemsJson(ui, why, port)},
        });
    }
    if (!received && EndSignalGuard::Requested()) {
        const TransferResult& read = workbench.LastReceive();
        call.Note((read.status == TransferResult::Status::Interrupted
                       ? QStringLiteral("interrupted at read %1 of %2: ").arg(read.failedAt).arg(read.total)
                       : QStringLiteral("interrupted: "))
                  + QStringLiteral("nothing was received and %1 was not written").arg(CliCall::Shown(file)));
        return interruptedStatus();
    }
    if (!received) {
        if (!workbench.Detected())
            ExplainNoEquipment(call, ui, QStringLiteral("; nothing was received and %1 was not written").arg(CliCall::Shown(file)));
        else if (const TransferResult& read = workbench.LastReceive(); !read.failedBlocks.isEmpty())
            // Nothing half-read is saved: say what was missing.
            call.Note(QStringLiteral("%1 not written: the equipment did not answer the reads of the %2 "
                                     "(read %3 of %4 was the first to fail)")
                          .arg(CliCall::Shown(file), read.failedBlocks.join(QStringLiteral(", ")))
                          .arg(read.failedAt)
                          .arg(read.total));
        else
            explainTransferFailure(call, ui, QStringLiteral("the profile was not read completely; %1 was not written")
                                                 .arg(CliCall::Shown(file)));
        return ExitFailed;
    }
    // The save's reason is on standard error already ("kestralin-cli receive: ...").
    return saved ? ExitOk : ExitUsage;
}

// ---- ports ------------------------------------------------------------------

int runPorts(CliCall& call)
{
    CliDemo demo;
    if (!setUpLink(call, &demo))
        return ExitUsage;
    const PortTable& table = PortTable::Current();
    const bool all = call.IsSet("all");
    QList<PortEntry> entries;
    if (all) {
        for (int i = 0; i < PortSlots; ++i)
            entries << table.Entry(i);
    } else {
        entries = table.Entries();
    }
    if (call.IsSet("json")) {
        QJsonArray ports;
        for (const PortEntry& entry : entries) {
            // The node behind a stable /dev/serial/by-id name; null for any other device.
            const bool stable = !entry.systemDevice.isEmpty() && entry.systemDevice != entry.device;
            ports.append(QJsonObject{
                {QStringLiteral("name"), entry.name},
                {QStringLiteral("device"), entry.device.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(entry.device)},
                {QStringLiteral("description"), entry.description},
                {QStringLiteral("node"), stable ? QJsonValue(entry.systemDevice) : QJsonValue(QJsonValue::Null)},
            });
        }
        PrintJson(QJsonObject {{QStringLiteral("ports"), ports}});
    } else {
        for (const PortEntry& entry : entries)
            CliOut(PortListingLine(entry));
    }
    if (table.Entries().isEmpty())
        call.Note(QStringLiteral("no serial port is present or mapped"));
    return ExitOk;
}

const CliCommandRegistration detectCommand({
    .name = "detect",
    .summary = "find the equipment on COM1..COM16",
    .help = "Scans COM1 to COM16 for an equipment of a known model and prints the log of the scan.\n"
            "When none answers, standard error says so and names each port that failed and why.\n"
            "Exit status: 0 when an equipment was found, 1 when none, 2 for a usage error.",
    .options = {
        {"json", "Print the result as one JSON object instead of the log: found, equipment "
                 "(port, device, model, version; null when none), problems."},
        {"fast-detection", FastDetectionHelp},
    },
    .run = runDetect,
});

const CliCommandRegistration sendCommand({
    .name = "send",
    .arguments = "FILE",
    .summary = "send a profile file to the equipment",
    .help = "Opens the profile FILE and sends it into the equipment's memory, detecting the\n"
            "equipment first. A FILE that holds no configuration, point or message line\n"
            "at all is refused (nothing is sent) unless --defaults asks for the default\n"
            "profile in its place; so is a FILE with damaged data lines (each named with\n"
            "its line number on standard error), whose records would go out as defaults.\n"
            "A FILE that holds only some blocks sends only those, and says so; --defaults\n"
            "sends the defaults for the rest.\n"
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
        {"defaults", "Send the defaults for whatever FILE lacks (no profile data, damaged lines, "
                     "missing blocks) instead of refusing it or sending only its blocks."},
        {"verify", "Read back and compare what was sent before restarting the equipment (the default)."},
        {"no-verify", "Do not read back what was sent."},
        {"backup", "Back up the equipment's blocks before overwriting them (the default)."},
        {"no-backup", "Send without a backup."},
        {"fast-detection", FastDetectionHelp},
        {"only", "Send only the data lines of these blocks: config, points, messages, "
                 "comma-separated (for example --only messages).", "BLOCKS"},
        {"json", "Print the result as one JSON object instead of the log: file, found, sent, equipment, "
                 "lines (data lines the equipment accepted), total (data lines in the send), failed_line, "
                 "defaults (blocks sent as defaults), backup, differences (read back), problems."},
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
    .options = {
        {"json", "Print the result as one JSON object instead of the log: file, found, received, saved, "
                 "equipment, blocks (reads done), total (reads a receive makes), problems."},
        {"fast-detection", FastDetectionHelp},
    },
    .run = runReceive,
});

const CliCommandRegistration portsCommand({
    .name = "ports",
    .summary = "list the port table (COM names and devices)",
    .help = "Prints the port table in force: one line per COM name that has a device,\n"
            "COMn, a TAB and the device, then a TAB and the USB description where the\n"
            "system has one. Without --ports or KESTRALIN_PORTS the table holds the serial\n"
            "devices present, USB and ACM adapters first, each under its stable name in\n"
            "/dev/serial/by-id where there is one; such a line ends with a TAB and the\n"
            "device node behind the name (after an empty description if there is none).\n"
            "Set the table with --ports or KESTRALIN_PORTS.",
    .options = {
        {"all", "List all sixteen names, \"-\" for a name without a device."},
        {"json", "Print {\"ports\": [{name, device (null when none), description, "
                 "node (the node behind a stable name, else null)}]}."},
    },
    .run = runPorts,
});

} // namespace
