// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/command_line.h"

#include <algorithm>

#include "kestralin_version.h"
#include "base/file_name.h"
#include "base/program_info.h"

#include <cstdio>

namespace {

const QCommandLineOption& helpOption()
{
    static const QCommandLineOption option({QStringLiteral("h"), QStringLiteral("help")},
                                           QStringLiteral("Show this help and exit."));
    return option;
}

const QCommandLineOption& versionOption()
{
    static const QCommandLineOption option(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    return option;
}

void print(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QString VersionLine(const QString& program)
{
    return QStringLiteral("%1 %2 (%3 v%4)")
        .arg(program, QLatin1String(KESTRALIN_VERSION), QLatin1String(ProgramName), QLatin1String(ProgramVersion));
}

QStringList ArgumentsFromBytes(int argc, char** argv)
{
    QStringList arguments;
    for (int n = 0; n < argc; ++n)
        arguments << FileNameFromBytes(QByteArray(argv[n]));
    return arguments;
}

QByteArray ArgumentBytes(const QString& argument)
{
    return FileNameBytes(argument);
}

QString ShownArgument(const QString& argument)
{
    return ShownFileName(argument);
}

void PrepareParser(QCommandLineParser& parser, const QString& description, bool commandFirst)
{
    parser.setApplicationDescription(description);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(commandFirst ? QCommandLineParser::ParseAsPositionalArguments
                                                               : QCommandLineParser::ParseAsOptions);
    parser.addOption(helpOption());
    parser.addOption(versionOption());
}

bool HelpAsked(const QCommandLineParser& parser)
{
    return parser.isSet(helpOption());
}

bool VersionAsked(const QCommandLineParser& parser)
{
    return parser.isSet(versionOption());
}

QString ParseErrorText(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.constFirst();
        return QStringLiteral("unknown option '%1%2'").arg(name.size() == 1 ? QLatin1String("-") : QLatin1String("--"), name);
    }
    QString text = parser.errorText();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

namespace {

// Letters changed, added, dropped or two neighbours swapped (optimal string alignment).
qsizetype typingDistance(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    QList<QList<qsizetype>> d(n + 1, QList<qsizetype>(m + 1, 0));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = i;
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

} // namespace

QString ClosestName(const QString& word, const QStringList& candidates)
{
    const QString typed = word.toLower();
    if (typed.isEmpty())
        return QString();
    QStringList begun;
    for (const QString& c : candidates) {
        if (c.startsWith(typed))
            begun << c;
    }
    if (begun.size() == 1)
        return begun.first();
    QString best;
    qsizetype bestDistance = 0;
    bool tie = false;
    for (const QString& c : candidates) {
        const qsizetype distance = typingDistance(typed, c);
        if (best.isEmpty() || distance < bestDistance) {
            best = c;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance) {
            tie = true;
        }
    }
    // Two changes at most, and fewer than half the word: "x" is no typo of "ports".
    const qsizetype allowed = std::min<qsizetype>(2, (typed.size() - 1) / 2 + 1);
    if (best.isEmpty() || tie || bestDistance > allowed || bestDistance >= typed.size())
        return QString();
    return best;
}

QString HelpText(const QCommandLineParser& parser, const QString& usage, const QString& description)
{
    // Qt's text starts with its own usage line and the description; the
    // option list follows the first empty line after them.
    const QString qt = parser.helpText();
    const qsizetype options = qt.indexOf(QLatin1String("\nOptions:\n"));
    QString text = usage + QLatin1Char('\n');
    if (!description.isEmpty())
        text += QLatin1Char('\n') + description + QLatin1Char('\n');
    if (options >= 0) {
        QString list = qt.mid(options);
        // Qt lists the positional arguments after the options; the usage
        // line and the description name them already.
        const qsizetype arguments = list.indexOf(QLatin1String("\nArguments:\n"));
        if (arguments >= 0)
            list.truncate(arguments + 1);
        text += list;
    }
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

void PrintOut(const QString& line)
{
    print(stdout, line);
}

void PrintErr(const QString& line)
{
    print(stderr, line);
}
