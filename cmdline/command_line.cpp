// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/command_line.h"

#include <algorithm>

#include "kestralin_version.h"
#include "base/file_name.h"
#include "base/program_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// The first failed write to each stream, as errno had it (0: none).
int g_outError = 0;
int g_errError = 0;

void print(std::FILE* stream, const QString& line)
{
    WriteStream(stream, line.toUtf8() + '\n');
}

} // namespace

QString VersionLine(const QString& program)
{
    return QStringLiteral("%1 %2 (%3 v%4)")
        .arg(program, QLatin1String(KESTRALIN_VERSION), QLatin1String(ProgramName), QLatin1String(ProgramVersion));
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

bool WriteStream(std::FILE* stream, const QByteArray& bytes)
{
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    const bool flushed = std::fflush(stream) == 0;
    if (written && flushed)
        return true;
    int& first = stream == stderr ? g_errError : g_outError;
    if (first == 0)
        first = errno != 0 ? errno : EIO;
    return false;
}

int FinishOutput(const QString& program, int status)
{
    if (std::fflush(stdout) != 0 && g_outError == 0)
        g_outError = errno != 0 ? errno : EIO;
    if (std::ferror(stdout) && g_outError == 0)
        g_outError = EIO;
    if (std::ferror(stderr) && g_errError == 0)
        g_errError = EIO;
    // A reader that left (`| head`, `| grep -q`) stopped reading on
    // purpose: no news to anybody, and no failure of the run.
    if (g_outError == EPIPE)
        g_outError = 0;
    if (g_errError == EPIPE)
        g_errError = 0;
    if (g_outError == 0 && g_errError == 0)
        return status;
    // A full disk, a closed descriptor or a failing device is, where
    // standard error can still say it.
    if (g_outError != 0 && g_errError == 0) {
        const QByteArray text = QStringLiteral("%1: write error: %2\n")
                                    .arg(program, QString::fromLocal8Bit(std::strerror(g_outError)))
                                    .toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    }
    return status == 0 ? 1 : status;
}

void PrintOut(const QString& line)
{
    print(stdout, line);
}

void PrintErr(const QString& line)
{
    print(stderr, line);
}
