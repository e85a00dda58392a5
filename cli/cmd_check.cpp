// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli check: profile files validated strictly, with the document
// check that send, verify and diff use (profile/document_check.h).

#include "cli/cli_command.h"
#include "cli/cli_input.h"
#include "cli/cli_json.h"
#include "profile/document_check.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

struct FileVerdict {
    bool readable = false;
    QString error;          // why it cannot be read
    DocumentCheck check;
    QStringList findings;   // one line each, as the text output prints them

    bool Clean() const { return readable && findings.isEmpty(); }
};

FileVerdict checkFile(const QString& file)
{
    FileVerdict verdict;
    FileLines lines;
    const ProFileResult read = ReadProfileArgument(file, lines);
    if (!read.ok) {
        verdict.error = read.error;
        return verdict;
    }
    verdict.readable = true;
    verdict.check = CheckDocument(lines);
    const DocumentCheck& check = verdict.check;
    const QString shown = ShownProfileArgument(file);
    if (!check.HoldsProfile()) {
        verdict.findings << DocumentCheck::NoProfileText(shown);
        return verdict;
    }
    verdict.findings << check.DamagedLineTexts(shown);
    if (check.stoppedAtLine > 0)
        verdict.findings << QStringLiteral("%1 line %2: a \"send\" line without a command; the lines after it are not read")
                                .arg(shown)
                                .arg(check.stoppedAtLine);
    const ProfileBlocks missing {!check.blocks.config, !check.blocks.points, !check.blocks.messages};
    if (!missing.IsEmpty())
        verdict.findings << QStringLiteral("%1 lacks %2 (a send keeps the meter's own)").arg(shown, BlocksPhrase(missing));
    return verdict;
}

QJsonObject verdictJson(const QString& file, const FileVerdict& verdict)
{
    const DocumentCheck& check = verdict.check;
    QJsonArray damaged;
    for (const DamagedLine& line : check.damaged)
        damaged.append(QJsonObject {
            {QStringLiteral("line"), line.number},
            {QStringLiteral("text"), QString::fromLatin1(line.text)},
            {QStringLiteral("reason"), line.reason},
        });
    QJsonArray missing;
    for (ProfileBlock block : {ProfileBlock::Config, ProfileBlock::Points, ProfileBlock::Messages}) {
        if (verdict.readable && !check.blocks.Has(block))
            missing.append(QLatin1String(ProfileBlockName(block)));
    }
    return {
        {QStringLiteral("file"), file == QLatin1String(StandardInputName) ? file : CliCall::Shown(file)},
        {QStringLiteral("ok"), verdict.Clean()},
        {QStringLiteral("error"), verdict.readable ? QJsonValue() : QJsonValue(verdict.error)},
        {QStringLiteral("profile"), verdict.readable && check.HoldsProfile()},
        {QStringLiteral("missing"), missing},
        {QStringLiteral("damaged"), damaged},
        {QStringLiteral("stopped_at"), check.stoppedAtLine > 0 ? QJsonValue(check.stoppedAtLine) : QJsonValue()},
    };
}

int runCheck(CliCall& call)
{
    const QStringList files = call.Arguments();
    if (files.count(QLatin1String(StandardInputName)) > 1)
        return call.UsageError(QStringLiteral("standard input (-) can be given once"));
    const bool json = call.IsSet("json");
    int status = ExitOk;
    QJsonArray results;
    for (const QString& file : files) {
        const FileVerdict verdict = checkFile(file);
        if (!verdict.readable) {
            call.Note(verdict.error);
            status = ExitUsage;
        } else if (!verdict.Clean() && status == ExitOk) {
            status = ExitFailed;
        }
        if (json) {
            results.append(verdictJson(file, verdict));
        } else if (verdict.readable) {
            for (const QString& finding : verdict.findings)
                CliOut(finding);
            if (verdict.Clean())
                CliOut(QStringLiteral("%1: OK").arg(ShownProfileArgument(file)));
        }
    }
    if (json)
        PrintJson(QJsonObject {
            {QStringLiteral("ok"), status == ExitOk},
            {QStringLiteral("files"), results},
        });
    return status;
}

const CliCommandRegistration checkCommand({
    .name = "check",
    .arguments = "FILE...",
    .summary = "validate profile files strictly (damaged lines, missing blocks)",
    .help = "Reads each profile FILE (- for standard input) as File Open reads it and\n"
            "says what a load of it would leave out: every data line that is damaged or\n"
            "passed over (its record keeps its default), with its line number and why; a\n"
            "\"send\" line without a command, after which nothing is read; a block the file\n"
            "does not hold; a file that holds no profile at all. A file with nothing to\n"
            "say prints \"FILE: OK\". Nothing is changed.\n"
            "\n"
            "Exit status: 0 when every FILE holds a whole, undamaged profile, 1 when any\n"
            "has a finding, 2 when a FILE cannot be read or on a usage error.",
    .options = {
        {"json", "Print one JSON object: ok, files (a list of {file, ok, error, profile, missing "
                 "(blocks), damaged (a list of {line, text, reason}), stopped_at})."},
    },
    .run = runCheck,
});

} // namespace
