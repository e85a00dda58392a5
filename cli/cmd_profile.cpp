// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli new / show: profile files without the GUI.

#include "cli/cli_command.h"
#include "cli/cli_input.h"
#include "cli/cli_json.h"
#include "base/file_name.h"
#include "profile/hex.h"
#include "profile/document_check.h"
#include "profile/pro_file.h"
#include "profile/profile_diff.h"
#include "profile/tprofile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// ---- new ------------------------------------------------------------------

int runNew(CliCall& call)
{
    // Save As names the full path that the user chose.
    const QString path = AbsoluteFileName(call.Argument(0));
    FileLines lines;
    TProfile profile(&lines, nullptr);
    profile.SetDefaults();
    profile.WriteToList(lines, path);
    const ProFileResult result = WriteProFile(path, lines);
    if (!result.ok)
        return call.FileError(result.error);
    return ExitOk;
}

// ---- show -----------------------------------------------------------------

const char* const CodeRateNames[] = {"1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8",
                                     "1/4", "1/3", "2/5", "3/5", "8/9", "9/10"};

QString choice(unsigned value, std::initializer_list<std::pair<unsigned, const char*>> names)
{
    for (const auto& [code, name] : names) {
        if (code == value)
            return QLatin1String(name);
    }
    return QStringLiteral("unknown code");
}

QString berText(unsigned bits, const char* second)
{
    switch (bits) {
    case 2: return QStringLiteral("%1 (with Bar)").arg(QLatin1String(second));
    case 3: return QStringLiteral("Both (CBER+%1)").arg(QLatin1String(second));
    default: return QStringLiteral("CBER (with Bar)");
    }
}

QString mhz(std::uint32_t khz)
{
    return QString::number(khz / 1000.0, 'f', 1);
}

void showTable(const QString& file, const TProfile& p, bool loaded)
{
    auto blockState = [](bool has) {
        return has ? QStringLiteral("from the file") : QStringLiteral("not in the file, defaults shown");
    };
    CliOut(QStringLiteral("Profile %1").arg(file));
    CliOut(loaded ? QStringLiteral("Read to the end.")
                  : QStringLiteral("Reading stopped at a \"send\" line without a command; later lines were not read."));
    CliOut(QString());

    const ConfigRecord& c = p.Config();
    CliOut(QStringLiteral("Configuration (%1)").arg(blockState(p.HasConfig())));
    auto row = [](const char* name, unsigned value, const QString& meaning) {
        QString line = QStringLiteral("  %1 %2").arg(QLatin1String(name), -12).arg(value, 5);
        if (!meaning.isEmpty())
            line += QLatin1String("  ") + meaning;
        CliOut(line);
    };
    row("PointIndex", c.PointIndex, QStringLiteral("first detection point %1").arg(c.PointIndex + 1));
    row("LastIndex", c.LastIndex, QStringLiteral("last detection point %1").arg(c.LastIndex + 1));
    row("VLNB", c.VLNB, choice(c.VLNB, {{1, "13 V (V/R)"}, {2, "18 V (H/L)"}}));
    row("R22kHz", c.R22kHz, choice(c.R22kHz, {{1, "ON"}, {0, "OFF"}}));
    row("MinDetLev", c.MinDetLev, QStringLiteral("%"));
    row("SNRHiQ", c.SNRHiQ, QStringLiteral("%1 dB").arg(QString::number(c.SNRHiQ / 10.0, 'f', 1)));
    row("LNBtask", c.LNBtask, choice(c.LNBtask, {{1, "LNB ON"}, {0, "LNB OFF"}}));
    row("Sound", c.Sound, choice(c.Sound, {{0, "Disabled"}, {1, "Enabled"}, {2, "Only Warnings"}}));
    row("OscLowLNB", c.OscLowLNB, QStringLiteral("MHz"));
    row("OscHighLNB", c.OscHighLNB, QStringLiteral("MHz"));
    row("FreqOption", c.FreqOption,
        choice(c.FreqOption, {{0, "First IF (Tuning First IF Freq)"}, {1, "DownLink (Tuning DL Freq)"}}));
    row("Units", c.Units, choice(c.Units, {{0, "dBuV"}, {1, "dBmV"}, {2, "dBm"}}));
    row("Reserved", c.Reserved, QString());
    row("ContrastLCD", c.ContrastLCD, QString());
    row("ShowBER", c.ShowBER,
        QStringLiteral("DVB-S %1, DVB-S2 %2").arg(berText(c.ShowBER & 3, "VBER"), berText((c.ShowBER >> 2) & 3, "LBER")));
    row("SatBand", c.SatBand, choice(c.SatBand, {{0xAA, "C-Band"}, {0x00, "Ku-Band"}}));
    row("OscBandCLNB", c.OscBandCLNB, QStringLiteral("MHz"));
    CliOut(QString());

    CliOut(QStringLiteral("Detection points (%1)").arg(blockState(p.HasPoints())));
    CliOut(QStringLiteral("  Point  Name      Freq (MHz)  VLNB  R22kHz  SymRate  CodeRate  SpecInv  DVB     Const"));
    for (int k = 0; k < PointCount; ++k) {
        const DetPoint& d = p.Point(k);
        const QString codeRate = d.CodeRate < std::size(CodeRateNames) ? QLatin1String(CodeRateNames[d.CodeRate])
                                                                       : QString::number(d.CodeRate);
        CliOut(QStringLiteral("  %1  %2  %3  %4  %5  %6  %7  %8  %9")
                   .arg(k + 1, 5)
                   .arg(ReadableText(d.Name), -8)
                   .arg(mhz(d.Freq), 10)
                   .arg(choice(d.VLNB, {{1, "13 V"}, {2, "18 V"}}), 4)
                   .arg(choice(d.R22kHz, {{1, "ON"}, {0, "OFF"}}), 6)
                   .arg(d.SymRate, 7)
                   .arg(codeRate, 8)
                   .arg(choice(d.SpecInv, {{1, "on"}, {0, "off"}}), 7)
                   .arg(choice(d.DVB, {{0, "DVB-S"}, {1, "DVB-S2"}, {2, "DSS"}}), -6)
               + QStringLiteral("  ") + choice(d.Const, {{1, "QPSK"}, {3, "8PSK"}}));
    }
    CliOut(QString());

    CliOut(QStringLiteral("Text messages (%1)").arg(blockState(p.HasMessages())));
    CliOut(QStringLiteral("  Message  Address  MaxLen  Level  Text"));
    for (int i = 0; i < MessageCount; ++i) {
        const TextMessage& m = p.Message(i);
        CliOut(QStringLiteral("  %1  0x%2  %3  %4  \"%5\"")
                   .arg(i, 7)
                   .arg(QString::number(MessageAddress(i), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                   .arg(m.MaxLen, 7)
                   .arg(m.RequiredLevel, 5)
                   .arg(ReadableText(m.Text)));
    }
}

void showJson(const TProfile& p, bool loaded)
{
    const ConfigRecord& c = p.Config();
    QJsonObject config{
        {QStringLiteral("PointIndex"), c.PointIndex},
        {QStringLiteral("LastIndex"), c.LastIndex},
        {QStringLiteral("VLNB"), c.VLNB},
        {QStringLiteral("R22kHz"), c.R22kHz},
        {QStringLiteral("MinDetLev"), c.MinDetLev},
        {QStringLiteral("SNRHiQ"), c.SNRHiQ},
        {QStringLiteral("LNBtask"), c.LNBtask},
        {QStringLiteral("Sound"), c.Sound},
        {QStringLiteral("OscLowLNB"), c.OscLowLNB},
        {QStringLiteral("OscHighLNB"), c.OscHighLNB},
        {QStringLiteral("FreqOption"), c.FreqOption},
        {QStringLiteral("Units"), c.Units},
        {QStringLiteral("Reserved"), c.Reserved},
        {QStringLiteral("ContrastLCD"), c.ContrastLCD},
        {QStringLiteral("ShowBER"), c.ShowBER},
        {QStringLiteral("SatBand"), c.SatBand},
        {QStringLiteral("OscBandCLNB"), c.OscBandCLNB},
    };
    QJsonArray points;
    for (int k = 0; k < PointCount; ++k) {
        const DetPoint& d = p.Point(k);
        points.append(QJsonObject{
            {QStringLiteral("Freq"), qint64(d.Freq)},
            {QStringLiteral("VLNB"), d.VLNB},
            {QStringLiteral("R22kHz"), d.R22kHz},
            {QStringLiteral("SymRate"), d.SymRate},
            {QStringLiteral("CodeRate"), d.CodeRate},
            {QStringLiteral("SpecInv"), d.SpecInv},
            {QStringLiteral("Name"), QString::fromLatin1(d.Name)},
            {QStringLiteral("DVB"), d.DVB},
            {QStringLiteral("Const"), d.Const},
        });
    }
    QJsonArray messages;
    for (int i = 0; i < MessageCount; ++i) {
        const TextMessage& m = p.Message(i);
        messages.append(QJsonObject{
            {QStringLiteral("Text"), QString::fromLatin1(m.Text)},
            {QStringLiteral("MaxLen"), qint64(m.MaxLen)},
            {QStringLiteral("RequiredLevel"), qint64(m.RequiredLevel)},
        });
    }
    const QJsonObject root{
        {QStringLiteral("loaded"), loaded},
        {QStringLiteral("HasConfig"), p.HasConfig()},
        {QStringLiteral("HasPoints"), p.HasPoints()},
        {QStringLiteral("HasMessages"), p.HasMessages()},
        {QStringLiteral("config"), config},
        {QStringLiteral("points"), points},
        {QStringLiteral("messages"), messages},
    };
    PrintJson(root);
}

int runShow(CliCall& call)
{
    const QString file = call.Argument(0);
    FileLines lines;
    const ProFileResult result = ReadProfileArgument(file, lines);
    if (!result.ok)
        return call.FileError(result.error);
    // As at File Open right after start-up: no block filled yet, no model detected.
    TProfile profile(&lines, nullptr);
    const bool loaded = profile.LoadFromList();
    // The lines the reader passed over: their records show the defaults.
    for (const QString& line : CheckDocument(lines).DamagedLineTexts(CliCall::Shown(file)))
        call.Note(line);
    if (call.IsSet("json"))
        showJson(profile, loaded);
    else
        showTable(ShownProfileArgument(file), profile, loaded);
    return ExitOk;
}

const CliCommandRegistration newCommand({
    .name = "new",
    .arguments = "FILE",
    .summary = "write the default profile to FILE (as File New, then Save As)",
    .help = "Write the default profile to FILE, as File New followed by Save As does:\n"
            "78 lines with CR LF line ends, the header naming FILE. An existing FILE is\n"
            "replaced only once the new text is completely written.",
    .run = runNew,
});

const CliCommandRegistration showCommand({
    .name = "show",
    .arguments = "FILE",
    .summary = "print the profile in FILE as a table, or as JSON with --json",
    .help = "Read the profile FILE (- for standard input) as File Open does and print what it holds: the\n"
            "configuration, the 16 detection points and the 52 text messages. Blocks\n"
            "that the file lacks show their defaults and a false block flag.\n"
            "Exit status: 0 when FILE was read (whatever it held), 2 when it could not\n"
            "be read or on a usage error.",
    .options = {
        {"json", "Print one JSON object: loaded, HasConfig, HasPoints, HasMessages, config "
                 "(fields by name), points and messages (arrays); texts as Latin-1 characters."},
    },
    .run = runShow,
});

} // namespace
