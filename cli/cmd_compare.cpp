// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli verify / diff / backups: comparing profiles field by field,
// against the equipment or another file, and the backups taken before sends.

#include "app/backup_store.h"
#include "app/workbench.h"
#include "base/end_signals.h"
#include "cli/cli_command.h"
#include "cli/cli_frontend.h"
#include "cli/cli_input.h"
#include "cli/cli_json.h"
#include "cli/cli_link.h"
#include "link/port_table.h"
#include "profile/document_check.h"
#include "profile/pro_file.h"
#include "profile/profile_diff.h"
#include "sim/equipment_emulator.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

namespace {

// One line per differing field; the exit status of a comparison.
int printDifferenceLines(const QList<ProfileDifference>& differences, const QString& labelA, const QString& labelB)
{
    for (const ProfileDifference& d : differences)
        CliOut(DifferenceLine(d, labelA, labelB));
    return differences.isEmpty() ? ExitOk : ExitFailed;
}

// A file with damaged data lines compares defaults where its writer meant
// something else: refused unless --defaults; false (after saying so) then.
bool refuseDamaged(const CliCall& call, const QString& file, const DocumentCheck& check, int* status)
{
    if (!check.Damaged() || call.IsSet("defaults"))
        return false;
    for (const QString& line : check.DamagedLineTexts(CliCall::Shown(file)))
        call.Note(line);
    *status = call.FileError(QStringLiteral("%1 has %2 damaged data line(s); nothing was compared "
                                            "(--defaults compares their defaults)")
                                 .arg(CliCall::Shown(file))
                                 .arg(check.damaged.size()));
    return true;
}

QString blockList(ProfileBlocks blocks)
{
    QStringList names;
    for (ProfileBlock b : {ProfileBlock::Config, ProfileBlock::Points, ProfileBlock::Messages}) {
        if (blocks.Has(b))
            names << ProfileBlockTitle(b).toLower();
    }
    return names.join(QLatin1String(", "));
}

// The records of `wanted` that are not in `read`, as show --json names them:
// "config", "points[3]", "messages[12]".
QJsonArray recordsNotRead(const ProfileRecords& wanted, const ProfileRecords& read)
{
    QJsonArray list;
    if (wanted.config && !read.config)
        list.append(QStringLiteral("config"));
    for (int k = 0; k < PointCount; ++k) {
        if (wanted.points[std::size_t(k)] && !read.points[std::size_t(k)])
            list.append(QStringLiteral("points[%1]").arg(k));
    }
    for (int i = 0; i < MessageCount; ++i) {
        if (wanted.messages[std::size_t(i)] && !read.messages[std::size_t(i)])
            list.append(QStringLiteral("messages[%1]").arg(i));
    }
    return list;
}

// ---- verify -----------------------------------------------------------------

// The values of a --json list read the same whatever the user's locale
// ("1178.000 MHz"), for the programs that read them; the lines for people
// follow the locale as the desktop program does.
void jsonValuesInTheCLocale(const CliCall& call)
{
    if (call.IsSet("json"))
        QLocale::setDefault(QLocale::c());
}

int runVerify(CliCall& call)
{
    jsonValuesInTheCLocale(call);
    const QString file = call.Argument(0);
    const bool json = call.IsSet("json");
    CliDemo demo;
    QString error;
    if (!SetUpCliLink(call.Global(), &demo, &error)) {
        call.Note(error);
        return ExitUsage;
    }
    // The log stays quiet: standard output is the comparison. On a terminal
    // the scan and the reading show as a progress line.
    CliFrontEnd ui(false, CliProgress::Wanted(call.Global().quiet), call.Name());
    ui.SetTransferActivity(QStringLiteral("Reading"));
    // An end signal stops the scan or the reads at the next read.
    const EndSignalGuard interrupts;
    Workbench workbench(ui);
    workbench.SetStopRequest([] { return EndSignalGuard::Requested(); });
    FileLines lines;
    const ProFileResult read = ReadProFile(file, lines);
    if (!read.ok)
        return call.FileError(read.error);
    int refused = ExitOk;
    if (refuseDamaged(call, file, CheckDocument(lines), &refused))
        return refused;
    // The result object, also when no meter answered or it could not be read.
    QJsonObject result {
        {QStringLiteral("found"), false},
        {QStringLiteral("port"), QJsonValue()},
        {QStringLiteral("device"), QJsonValue()},
        {QStringLiteral("model"), QJsonValue()},
        {QStringLiteral("file"), CliCall::Shown(file)},
        {QStringLiteral("equal"), false},
        {QStringLiteral("differences"), QJsonArray()},
        {QStringLiteral("unverified"), QJsonArray()},
        {QStringLiteral("problems"), QJsonArray()},
    };
    workbench.Detect();
    if (!workbench.Detected() && EndSignalGuard::Requested()) {
        call.Note(QStringLiteral("interrupted: nothing was compared"));
        return 128 + EndSignalGuard::Received();
    }
    if (!workbench.Detected()) {
        if (json) {
            QJsonArray problems = LinkProblemsJson(ui, true);
            problems.append(ProblemJson(QString(), 0, NoEquipmentText()));
            result[QStringLiteral("problems")] = problems;
            PrintJson(result);
        }
        ExplainNoEquipment(call, ui, QStringLiteral("; nothing was compared"));
        return ExitFailed;
    }
    // Opened after detection: message 0 is the model name, as a Send of FILE
    // would write it.
    if (!workbench.OpenFile(file))
        return ExitUsage;
    const ProfileBlocks blocks = workbench.Check().blocks;
    if (blocks.IsEmpty())
        return call.FileError(QStringLiteral("%1 holds no profile data").arg(CliCall::Shown(file)));
    if (!blocks.IsAll())
        call.Note(QStringLiteral("%1 holds only %2; only that is compared").arg(CliCall::Shown(file), blockList(blocks)));
    const Workbench::EquipmentComparison comparison = workbench.CompareWithEquipment();
    if (EndSignalGuard::Requested()) {
        call.Note(QStringLiteral("interrupted: nothing was compared"));
        return 128 + EndSignalGuard::Received();
    }
    const QString port = workbench.DetectedPortName();
    int status = ExitOk;
    if (json) {
        const int index = workbench.DetectedPortIndex();
        result[QStringLiteral("found")] = true;
        result[QStringLiteral("port")] = PortTable::NameOf(index);
        result[QStringLiteral("device")] = PortTable::Current().DevicePath(index);
        result[QStringLiteral("model")] = workbench.ModelName();
        result[QStringLiteral("equal")] = comparison.read && comparison.differences.isEmpty();
        result[QStringLiteral("differences")] = DifferencesJson(comparison.differences);
        result[QStringLiteral("unverified")] =
            comparison.read ? QJsonArray() : recordsNotRead(ProfileRecords::Of(blocks), comparison.readRecords);
        QJsonArray problems;
        for (const QString& problem : comparison.problems)
            problems.append(ProblemJson(PortTable::NameOf(index), 0, ReasonWithoutPort(problem)));
        result[QStringLiteral("problems")] = problems;
        PrintJson(result);
        status = comparison.differences.isEmpty() ? ExitOk : ExitFailed;
    } else {
        status = printDifferenceLines(comparison.differences, QStringLiteral("file"), QStringLiteral("equipment"));
    }
    if (!comparison.read) {
        for (const QString& problem : comparison.problems)
            call.Note(problem);
        return call.Fail(QStringLiteral("the equipment on %1 could not be read completely").arg(workbench.DetectedPortName()));
    }
    return status;
}

// ---- diff -------------------------------------------------------------------

int runDiff(CliCall& call)
{
    jsonValuesInTheCLocale(call);
    const QString fileA = call.Argument(0);
    const QString fileB = call.Argument(1);
    if (fileA == QLatin1String(StandardInputName) && fileB == QLatin1String(StandardInputName))
        return call.UsageError(QStringLiteral("standard input (-) can be only one of A and B"));
    FileLines linesA, linesB;
    for (const auto& [file, lines] : {std::pair {fileA, &linesA}, std::pair {fileB, &linesB}}) {
        const ProFileResult read = ReadProfileArgument(file, *lines);
        if (!read.ok)
            return call.FileError(read.error);
    }
    // As File Open right after start-up reads them: message 0 is the same
    // model name on both sides.
    const DocumentCheck checkA = CheckDocument(linesA);
    const DocumentCheck checkB = CheckDocument(linesB);
    int refused = ExitOk;
    if (refuseDamaged(call, fileA, checkA, &refused) || refuseDamaged(call, fileB, checkB, &refused))
        return refused;
    TProfile a(&linesA, nullptr);
    TProfile b(&linesB, nullptr);
    a.LoadFromList();
    b.LoadFromList();
    const ProfileBlocks inA = checkA.blocks;
    const ProfileBlocks inB = checkB.blocks;
    for (const auto& [file, in] : {std::pair {fileA, inA}, std::pair {fileB, inB}}) {
        if (in.IsEmpty())
            return call.FileError(QStringLiteral("%1 holds no profile data").arg(ShownProfileArgument(file)));
    }
    const ProfileBlocks both {inA.config && inB.config, inA.points && inB.points, inA.messages && inB.messages};
    const ProfileBlocks onlyOne {inA.config != inB.config, inA.points != inB.points, inA.messages != inB.messages};
    if (!onlyOne.IsEmpty())
        call.Note(QStringLiteral("not compared, as only one of the files holds them: %1").arg(blockList(onlyOne)));
    const QList<ProfileDifference> differences = DiffProfiles(a, b, ProfileRecords::Of(both));
    if (call.IsSet("json")) {
        QJsonArray notCompared;
        for (ProfileBlock block : {ProfileBlock::Config, ProfileBlock::Points, ProfileBlock::Messages}) {
            if (onlyOne.Has(block))
                notCompared.append(QLatin1String(ProfileBlockName(block)));
        }
        PrintJson(QJsonObject {
            {QStringLiteral("a"), fileA == QLatin1String(StandardInputName) ? fileA : CliCall::Shown(fileA)},
            {QStringLiteral("b"), fileB == QLatin1String(StandardInputName) ? fileB : CliCall::Shown(fileB)},
            {QStringLiteral("equal"), differences.isEmpty()},
            {QStringLiteral("differences"), DifferencesJson(differences)},
            {QStringLiteral("not_compared"), notCompared},
        });
        return differences.isEmpty() ? ExitOk : ExitFailed;
    }
    return printDifferenceLines(differences, ShownProfileArgument(fileA), ShownProfileArgument(fileB));
}

// ---- backups ----------------------------------------------------------------

int runBackups(CliCall& call)
{
    const BackupStore store;
    const QList<BackupEntry> entries = store.List();
    if (call.IsSet("json")) {
        QJsonArray list;
        for (const BackupEntry& e : entries) {
            list.append(QJsonObject {
                {QStringLiteral("path"), QDir::toNativeSeparators(e.path)},
                {QStringLiteral("date"), e.time.toString(Qt::ISODate)},
                {QStringLiteral("port"), e.port},
                {QStringLiteral("model"), e.model},
            });
        }
        PrintJson(list);
        return ExitOk;
    }
    for (const BackupEntry& e : entries)
        CliOut(QStringLiteral("%1\t%2\t%3\t%4")
                   .arg(QDir::toNativeSeparators(e.path), e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), e.port,
                        e.model));
    if (entries.isEmpty())
        call.Note(QStringLiteral("no backups in %1").arg(QDir::toNativeSeparators(store.Folder())));
    return ExitOk;
}

const CliCommandRegistration verifyCommand({
    .name = "verify",
    .arguments = "FILE",
    .summary = "compare the equipment's memory with the profile FILE (nothing is written)",
    .help = "Detects the equipment, reads the blocks that FILE holds with the reads of a\n"
            "receive, and compares them field by field with FILE, which is read as File\n"
            "Open reads it. Nothing is written to the equipment. Prints one line per\n"
            "differing field:  point 3 \"Symbol rate\": file 27500 KS, equipment 22000 KS\n"
            "(with --json one object; see the manual page for its fields).\n"
            "\n"
            "Exit status: 0 when the equipment holds what FILE holds, 1 when they differ\n"
            "or the equipment cannot be found or read, 2 for a usage or file error.",
    .options = {
        {"defaults", "Compare FILE even when data lines of it are damaged (their records as defaults)."},
        {"json", "Print one JSON object, also when no equipment answers: found, port, device, model, "
                 "file, equal, differences (a list of {block, record, key, label, a, b, a_text, b_text}; "
                 "a is FILE's value, b the equipment's), unverified (records not read), problems."},
    },
    .run = runVerify,
});

const CliCommandRegistration diffCommand({
    .name = "diff",
    .arguments = "A B",
    .summary = "compare two profile files field by field",
    .help = "Reads the profiles A and B as File Open reads them (- for either: standard\n"
            "input) and prints one line per\n"
            "differing field, with the values as the editors show them:\n"
            "  point 3 \"Name\": A \"TPOINT03\", B \"HOTBIRD \"\n"
            "A block that only one of the files holds is not compared (a note says so); a\n"
            "file that holds no block at all is a file error.\n"
            "\n"
            "Exit status: 0 when they are equal, 1 when they differ, 2 for a usage or file error.",
    .options = {
        {"defaults", "Compare even when data lines are damaged (their records as defaults)."},
        {"json", "Print one JSON object: a, b (the files), equal, differences (a list of {block, "
                 "record, key, label, a, b, a_text, b_text}: key as show --json names the field, a and b "
                 "the stored values, a_text and b_text as the editors show them), not_compared (blocks)."},
    },
    .run = runDiff,
});

const CliCommandRegistration backupsCommand({
    .name = "backups",
    .summary = "list the backups taken before sends, newest first",
    .help = "Lists the .pro backups that send takes of the equipment before overwriting it,\n"
            "newest first: path, date and time, port, model, separated by TABs. They live in\n"
            "the data folder's backups folder; the newest 50 of each model are kept, and\n"
            "none younger than 30 days is removed. Restore one with: kestralin-cli send FILE\n"
            "(a backup of only some blocks names its --only in its header).",
    .options = {
        {"json", "Print a JSON list of {path, date, port, model}."},
    },
    .run = runBackups,
});

} // namespace
