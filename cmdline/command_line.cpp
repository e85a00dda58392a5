// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/command_line.h"

#include "kestralin_version.h"
#include "profile/program_info.h"

#include <cstdio>

namespace {

constexpr char16_t RawByteBase = 0xDC00; // U+DC80..U+DCFF: the bytes 0x80..0xFF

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

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at data[i], 0 when there is none.
int sequenceLength(const unsigned char* data, qsizetype size, qsizetype i, char32_t* code)
{
    const unsigned char b = data[i];
    if (b < 0x80) {
        *code = b;
        return 1;
    }
    int length;
    char32_t c;
    char32_t minimum;
    if ((b & 0xE0) == 0xC0) {
        length = 2, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, c = b & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    for (int k = 1; k < length; ++k) {
        if (!isContinuation(data[i + k]))
            return 0;
        c = (c << 6) | (data[i + k] & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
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
    for (int n = 0; n < argc; ++n) {
        const auto* data = reinterpret_cast<const unsigned char*>(argv[n]);
        const qsizetype size = qsizetype(qstrlen(argv[n]));
        QString text;
        text.reserve(size);
        for (qsizetype i = 0; i < size;) {
            char32_t code = 0;
            const int length = sequenceLength(data, size, i, &code);
            if (length == 0) {
                text += QChar(char16_t(RawByteBase + data[i]));
                ++i;
            } else {
                text += QString::fromUcs4(&code, 1);
                i += length;
            }
        }
        arguments << text;
    }
    return arguments;
}

QByteArray ArgumentBytes(const QString& argument)
{
    if (!HasRawBytes(argument))
        return argument.toUtf8();
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t u = argument[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < argument.size() && QChar::isLowSurrogate(argument[i + 1].unicode())) {
            ++i;
        } else if (u >= RawByteBase + 0x80 && u <= RawByteBase + 0xFF) {
            bytes += argument.mid(runStart, i - runStart).toUtf8();
            bytes += char(u - RawByteBase);
            runStart = i + 1;
        }
    }
    bytes += argument.mid(runStart).toUtf8();
    return bytes;
}

bool HasRawBytes(const QString& argument)
{
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t u = argument[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < argument.size() && QChar::isLowSurrogate(argument[i + 1].unicode()))
            ++i;
        else if (u >= RawByteBase + 0x80 && u <= RawByteBase + 0xFF)
            return true;
    }
    return false;
}

QString ShownArgument(const QString& argument)
{
    QString shown;
    shown.reserve(argument.size());
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t u = argument[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < argument.size() && QChar::isLowSurrogate(argument[i + 1].unicode())) {
            shown += argument[i];
            shown += argument[++i];
            continue;
        }
        unsigned byte;
        if (u >= RawByteBase + 0x80 && u <= RawByteBase + 0xFF)
            byte = u - RawByteBase;
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            byte = u;
        else {
            shown += argument[i];
            continue;
        }
        shown += QLatin1String("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return shown;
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
