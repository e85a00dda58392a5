// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli verify / diff / backups: comparing profiles field by field,
// against the equipment or another file, and the backups taken before sends.

#include "app/backup_store.h"
#include "app/workbench.h"
#include "base/end_signals.h"
#include "cli/cli_command.h"
#include "cli/cli_frontend.h"
#include "cli/cli_link.h"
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

// One line per differing field, or with --json one list of
// {block, record, field, a, b}; the exit status of a comparison.
int printDifferences(const CliCall& call, const QList<ProfileDifference>& differences, const QString& labelA,
                     const QString& labelB)
{
    if (call.IsSet("json")) {
        QJsonArray list;
        for (const ProfileDifference& d : differences) {
            list.append(QJsonObject {
                {QStringLiteral("block"), QLatin1String(ProfileBlockName(d.block))},
                {QStringLiteral("record"), d.block == ProfileBlock::Config ? QJsonValue() : QJsonValue(d.record)},
                {QStringLiteral("field"), d.field},
                {QStringLiteral("a"), d.a},
                {QStringLiteral("b"), d.b},
            });
        }
        CliOut(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        for (const ProfileDifference& d : differences)
            CliOut(DifferenceLine(d, labelA, labelB));
    }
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
    CliDemo demo;
    QString error;
    if (!SetUpCliLink(call.Global(), &demo, &error)) {
        call.Note(error);
        return ExitUsage;
    }
    // The log stays quiet: standard output is the comparison. On a terminal
    // the scan and the reading show as a progress line.
    CliFrontEnd ui(false, CliProgress::Wanted(call.Global().quiet));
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
    workbench.Detect();
    if (!workbench.Detected() && EndSignalGuard::Requested()) {
        call.Note(QStringLiteral("interrupted: nothing was compared"));
        return 128 + EndSignalGuard::Received();
    }
    if (!workbench.Detected()) {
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
    const int status = printDifferences(call, comparison.differences, QStringLiteral("file"), QStringLiteral("equipment"));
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
    FileLines linesA, linesB;
    for (const auto& [file, lines] : {std::pair {fileA, &linesA}, std::pair {fileB, &linesB}}) {
        const ProFileResult read = ReadProFile(file, *lines);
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
            return call.FileError(QStringLiteral("%1 holds no profile data").arg(CliCall::Shown(file)));
    }
    const ProfileBlocks both {inA.config && inB.config, inA.points && inB.points, inA.messages && inB.messages};
    const ProfileBlocks onlyOne {inA.config != inB.config, inA.points != inB.points, inA.messages != inB.messages};
    if (!onlyOne.IsEmpty())
        call.Note(QStringLiteral("not compared, as only one of the files holds them: %1").arg(blockList(onlyOne)));
    return printDifferences(call, DiffProfiles(a, b, ProfileRecords::Of(both)), CliCall::Shown(fileA),
                            CliCall::Shown(fileB));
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
        CliOut(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)).trimmed());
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
            "\n"
            "Exit status: 0 when the equipment holds what FILE holds, 1 when they differ\n"
            "or the equipment cannot be found or read, 2 for a usage or file error.",
    .options = {
        {"defaults", "Compare FILE even when data lines of it are damaged (their records as defaults)."},
        {"json", "Print a JSON list of {block, record, field, a, b}: a is FILE's value, b the "
                 "equipment's; record is the point (1..16) or message (0..51), null for the configuration."},
    },
    .run = runVerify,
});

const CliCommandRegistration diffCommand({
    .name = "diff",
    .arguments = "A B",
    .summary = "compare two profile files field by field",
    .help = "Reads the profiles A and B as File Open reads them and prints one line per\n"
            "differing field, with the values as the editors show them:\n"
            "  point 3 \"Name\": A \"TPOINT03\", B \"HOTBIRD \"\n"
            "A block that only one of the files holds is not compared (a note says so); a\n"
            "file that holds no block at all is a file error.\n"
            "\n"
            "Exit status: 0 when they are equal, 1 when they differ, 2 for a usage or file error.",
    .options = {
        {"defaults", "Compare even when data lines are damaged (their records as defaults)."},
        {"json", "Print a JSON list of {block, record, field, a, b}; record is the point (1..16) "
                 "or message (0..51), null for the configuration."},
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
