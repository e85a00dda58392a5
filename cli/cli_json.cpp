// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_json.h"

#include "cli/cli_command.h"
#include "cli/cli_frontend.h"
#include "app/transfer_events.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// "COM3 (/dev/ttyUSB0): why": the port and the reason.
const QRegularExpression& portPrefix()
{
    static const QRegularExpression pattern(QStringLiteral("^(COM\\d+) \\((.*?)\\): "));
    return pattern;
}

QJsonValue rawValue(const ProfileDifference& d, bool a)
{
    if (d.isText)
        return QString::fromLatin1(a ? d.textA : d.textB);
    return a ? d.rawA : d.rawB;
}

bool g_jsonPrinted = false;

} // namespace

bool JsonPrinted()
{
    return g_jsonPrinted;
}

void PrintJson(const QJsonObject& object)
{
    g_jsonPrinted = true;
    CliOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).trimmed());
}

void PrintJson(const QJsonArray& array)
{
    g_jsonPrinted = true;
    CliOut(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed());
}

void PrintJsonLine(const QJsonObject& object)
{
    g_jsonPrinted = true;
    CliOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QString DifferenceKey(const ProfileDifference& d)
{
    switch (d.block) {
    case ProfileBlock::Config: return d.key;
    case ProfileBlock::Points: return QStringLiteral("points[%1].%2").arg(d.record - 1).arg(d.key);
    default: return QStringLiteral("messages[%1].%2").arg(d.record).arg(d.key);
    }
}

QJsonObject DifferenceJson(const ProfileDifference& d)
{
    return {
        {QStringLiteral("block"), QLatin1String(ProfileBlockName(d.block))},
        {QStringLiteral("record"), d.block == ProfileBlock::Config ? QJsonValue() : QJsonValue(d.record)},
        {QStringLiteral("key"), DifferenceKey(d)},
        {QStringLiteral("label"), d.field},
        {QStringLiteral("a"), rawValue(d, true)},
        {QStringLiteral("b"), rawValue(d, false)},
        {QStringLiteral("a_text"), d.a},
        {QStringLiteral("b_text"), d.b},
    };
}

QJsonArray DifferencesJson(const QList<ProfileDifference>& differences)
{
    QJsonArray list;
    for (const ProfileDifference& d : differences)
        list.append(DifferenceJson(d));
    return list;
}

QJsonObject ProblemJson(const QString& port, int line, const QString& reason)
{
    return {
        {QStringLiteral("port"), port.isEmpty() ? QJsonValue() : QJsonValue(port)},
        {QStringLiteral("line"), line > 0 ? QJsonValue(line) : QJsonValue()},
        {QStringLiteral("reason"), reason},
    };
}

QJsonArray LinkProblemsJson(const CliFrontEnd& ui, bool withSilent)
{
    QJsonArray list;
    for (const TransferProblem& problem : ui.ProblemEvents())
        list.append(ProblemJson(problem.port, problem.line, problem.reason));
    if (withSilent) {
        // "COM1: no answer (no XON within 3.4 s)"
        for (const QString& silent : ui.SilentPorts()) {
            const qsizetype colon = silent.indexOf(QLatin1String(": "));
            list.append(colon > 0 ? ProblemJson(silent.left(colon), 0, silent.mid(colon + 2)) : ProblemJson(QString(), 0, silent));
        }
    }
    return list;
}

QString ReasonWithoutPort(const QString& reason)
{
    const QRegularExpressionMatch m = portPrefix().match(reason);
    return m.hasMatch() ? reason.mid(m.capturedLength()) : reason;
}
