// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli points: detection points from transponder tables (channel
// files, the system's satellite tables), and the points as a channel file.

#include "cli/cli_command.h"
#include "editors/det_points_logic.h"
#include "base/file_name.h"
#include "profile/hex.h"
#include "profile/pro_file.h"
#include "profile/pro_line.h"
#include "profile/profile_diff.h"
#include "profile/tprofile.h"
#include "editors/transponders/channel_file.h"
#include "editors/transponders/points_export.h"
#include "editors/transponders/points_import.h"
#include "editors/transponders/satellite_tables.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString mhz(std::int64_t khz, int decimals)
{
    return QString::number(double(khz) / 1000.0, 'f', decimals);
}

void printJson(const QJsonDocument& doc)
{
    CliOut(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed());
}

// The model whose symbol-rate limits apply: --model, else none detected.
bool modelOf(const CliCall& call, int* model)
{
    *model = ModelUnknown;
    if (!call.IsSet("model"))
        return true;
    const QString name = call.Value("model").trimmed().toUpper();
    if (name == QLatin1String("KESTRALIN"))
        *model = ModelKestralin;
    else if (name == QLatin1String("KESTRALIN+"))
        *model = ModelKestralinPlus;
    else {
        call.UsageError(QStringLiteral("--model takes KESTRALIN or KESTRALIN+, not '%1'").arg(CliCall::Shown(call.Value("model"))));
        return false;
    }
    return true;
}

QString limitsText(int model)
{
    return model == ModelKestralin ? QStringLiteral("the KESTRALIN's symbol rates (2000 - 45000, DVB-S2 QPSK 33000, 8PSK 30000 kS/s)")
           : model == ModelKestralinPlus ? QStringLiteral("the KESTRALIN+'s symbol rates (2000 - 45000 kS/s)")
                                         : QStringLiteral("symbol rates 2000 - 45000 kS/s (no meter named; the KESTRALIN+'s)");
}

// TABLE: a channel file, or the name of a satellite of the system's tables.
struct Table {
    QString shown;
    ChannelFileResult read;
};

std::optional<Table> readTable(const CliCall& call, const QString& table, int* exitCode)
{
    Table t;
    const FileNameAccess access(table);
    QString path = table;
    if (access.Path().isEmpty() || !QFileInfo::exists(access.Path())) {
        const SatelliteTables::Satellite s = SatelliteTables::Find(table);
        if (s.path.isEmpty()) {
            *exitCode = call.FileError(QStringLiteral("no channel file and no satellite named %1 (kestralin-cli points tables "
                                                      "lists the satellites of %2)")
                                           .arg(CliCall::Shown(table), SatelliteTables::Folders().join(QLatin1String(", "))));
            return std::nullopt;
        }
        path = s.path;
    }
    t.read = ReadChannelFile(path);
    t.shown = CliCall::Shown(path);
    if (!t.read.ok) {
        *exitCode = call.FileError(t.read.error);
        return std::nullopt;
    }
    return t;
}

// A profile file as File Open reads it. Message 0 keeps the file's text: with
// no meter detected the load would turn a KESTRALIN+ profile's into
// "KESTRALIN", and a points command has no business with the messages.
bool loadProfile(const CliCall& call, const QString& file, FileLines& lines, TProfile& profile, int* exitCode)
{
    const ProFileResult result = ReadProFile(file, lines);
    if (!result.ok) {
        *exitCode = call.FileError(result.error);
        return false;
    }
    profile.LoadFromList();
    if (profile.LastLoad().HeldNoProfileData()) {
        *exitCode = call.FileError(QStringLiteral("%1 holds no profile data").arg(CliCall::Shown(file)));
        return false;
    }
    const QByteArray message0 = QByteArray("*E2P") + QByteArray::number(MessageAddress(0), 16).rightJustified(4, '0').toUpper();
    for (const QByteArray& line : lines) {
        const ProLine words = ProLine::Split(line);
        if (words.kind == ProLine::Kind::Data && words.word.startsWith(message0))
            profile.ParseLine(line);
    }
    return true;
}

QString pointText(const DetPoint& p)
{
    const QString code = p.CodeRate < DetPointsLogic::CodeRateTable().size() ? DetPointsLogic::CodeRateTable().at(p.CodeRate)
                                                                             : QString::number(p.CodeRate);
    return QStringLiteral("%1  IF %2 MHz  %3  22 kHz %4  %5 kS/s  %6 %7 %8%9")
        .arg(ReadableText(p.Name), -8)
        .arg(mhz(p.Freq, 1), 6)
        .arg(p.VLNB == 1 ? QStringLiteral("13 V") : QStringLiteral("18 V"))
        .arg(p.R22kHz == 1 ? QStringLiteral("ON ") : QStringLiteral("OFF"))
        .arg(p.SymRate, 5)
        .arg(p.DVB == 1 ? QStringLiteral("DVB-S2") : QStringLiteral("DVB-S"))
        .arg(p.Const == 3 ? QStringLiteral("8PSK") : QStringLiteral("QPSK"))
        .arg(code)
        .arg(p.SpecInv ? QStringLiteral("  inverted") : QString());
}

QJsonObject pointJson(const DetPoint& p)
{
    return QJsonObject{
        {QStringLiteral("Freq"), qint64(p.Freq)},     {QStringLiteral("VLNB"), p.VLNB},
        {QStringLiteral("R22kHz"), p.R22kHz},         {QStringLiteral("SymRate"), p.SymRate},
        {QStringLiteral("CodeRate"), p.CodeRate},     {QStringLiteral("SpecInv"), p.SpecInv},
        {QStringLiteral("Name"), QString::fromLatin1(p.Name)}, {QStringLiteral("DVB"), p.DVB},
        {QStringLiteral("Const"), p.Const},
    };
}

QString bandText(const BandSetup& band)
{
    return band.CBand() ? QStringLiteral("C band, oscillator %1 MHz").arg(band.oscBandC)
                        : QStringLiteral("Ku band, oscillators %1 / %2 MHz").arg(band.oscLow).arg(band.oscHigh);
}

// ---- tables -----------------------------------------------------------------

int runTables(CliCall& call)
{
    const QList<SatelliteTables::Satellite> list = SatelliteTables::List();
    if (list.isEmpty())
        return call.Fail(QStringLiteral("no satellite tables in %1 (Debian: apt-get install dtv-scan-tables)")
                             .arg(SatelliteTables::Folders().join(QLatin1String(", "))));
    QJsonArray json;
    if (!call.IsSet("json"))
        CliOut(QStringLiteral("%1  %2  %3").arg(QStringLiteral("Satellite"), -28).arg(QStringLiteral("Position"), -8).arg(QStringLiteral("Transponders")));
    for (const SatelliteTables::Satellite& s : list) {
        const ChannelFileResult read = ReadChannelFile(s.path);
        if (call.IsSet("json")) {
            QJsonObject o{{QStringLiteral("name"), s.name}, {QStringLiteral("position"), s.position},
                          {QStringLiteral("path"), s.path}};
            if (read.ok)
                o.insert(QStringLiteral("transponders"), qint64(read.transponders.size()));
            else
                o.insert(QStringLiteral("error"), read.error);
            json.append(o);
        } else {
            CliOut(QStringLiteral("%1  %2  %3")
                       .arg(s.name, -28)
                       .arg(s.position, -8)
                       .arg(read.ok ? QString::number(read.transponders.size()) : QStringLiteral("unreadable: ") + read.error));
        }
    }
    if (call.IsSet("json"))
        printJson(QJsonDocument(json));
    return ExitOk;
}

// ---- list -------------------------------------------------------------------

bool bandFromOption(const CliCall& call, BandSetup* band, int* exitCode)
{
    FileLines lines;
    TProfile profile(&lines, nullptr);
    if (!call.IsSet("profile")) {
        profile.SetDefaults();
    } else if (!loadProfile(call, call.Value("profile"), lines, profile, exitCode)) {
        return false;
    }
    *band = BandSetup::FromProfile(profile);
    return true;
}

int runList(CliCall& call)
{
    if (call.Arguments().size() != 2)
        return call.UsageError(QStringLiteral("points list takes TABLE"));
    int model = ModelUnknown;
    if (!modelOf(call, &model))
        return ExitUsage;
    int code = ExitOk;
    BandSetup band;
    if (!bandFromOption(call, &band, &code))
        return code;
    const std::optional<Table> table = readTable(call, call.Argument(1), &code);
    if (!table)
        return code;
    const QList<PointsImport::Row> rows = PointsImport::Rows(table->read.transponders, band, model);
    const auto importable = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.mapping.Importable(); });
    if (call.IsSet("json")) {
        QJsonArray list;
        for (const PointsImport::Row& r : rows) {
            const Transponder& t = r.transponder;
            QJsonObject o{
                {QStringLiteral("number"), r.number},
                {QStringLiteral("name"), t.name},
                {QStringLiteral("delivery_system"), t.deliverySystem},
                {QStringLiteral("frequency"), qint64(t.frequency)},
                {QStringLiteral("polarization"), Transponder::PolarizationText(t.polarization)},
                {QStringLiteral("symbol_rate"), t.symbolRate ? QJsonValue(qint64(*t.symbolRate)) : QJsonValue()},
                {QStringLiteral("inner_fec"), t.innerFec},
                {QStringLiteral("modulation"), t.modulation},
                {QStringLiteral("inversion"), t.inversion},
                {QStringLiteral("importable"), r.mapping.Importable()},
            };
            if (r.mapping.point)
                o.insert(QStringLiteral("point"), pointJson(*r.mapping.point));
            else
                o.insert(QStringLiteral("reason"), r.mapping.reason);
            list.append(o);
        }
        printJson(QJsonDocument(QJsonObject{
            {QStringLiteral("table"), table->shown},
            {QStringLiteral("format"), table->read.format},
            {QStringLiteral("reader"), ChannelFileReaderName()},
            {QStringLiteral("transponders"), list},
        }));
        return ExitOk;
    }
    CliOut(QStringLiteral("%1 (%2, read by %3): %4 transponders, %5 importable")
               .arg(table->shown, table->read.format, ChannelFileReaderName())
               .arg(rows.size())
               .arg(importable));
    CliOut(QStringLiteral("%1; %2").arg(bandText(band), limitsText(model)));
    CliOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7  Point")
               .arg(QStringLiteral("#"), 4)
               .arg(QStringLiteral("Downlink MHz"), 12)
               .arg(QStringLiteral("Pol"), 3)
               .arg(QStringLiteral("SymRate"), 7)
               .arg(QStringLiteral("System"), -6)
               .arg(QStringLiteral("Modulation"), -10)
               .arg(QStringLiteral("FEC"), -5));
    for (const PointsImport::Row& r : rows) {
        const Transponder& t = r.transponder;
        const QString head = QStringLiteral("%1  %2  %3  %4  %5  %6  %7  ")
                                 .arg(r.number, 4)
                                 .arg(mhz(t.frequency, 3), 12)
                                 .arg(Transponder::PolarizationLetter(t.polarization), 3)
                                 .arg(t.symbolRate ? QString::number((qint64(*t.symbolRate) + 500) / 1000) : QStringLiteral("-"), 7)
                                 .arg(t.deliverySystem.isEmpty() ? QStringLiteral("-") : t.deliverySystem, -6)
                                 .arg(t.modulation.isEmpty() ? QStringLiteral("-") : t.modulation, -10)
                                 .arg(t.innerFec, -5);
        CliOut(head + (r.mapping.point ? pointText(*r.mapping.point) : QStringLiteral("not importable: ") + r.mapping.reason));
    }
    return ExitOk;
}

// ---- import -----------------------------------------------------------------

int runImport(CliCall& call)
{
    if (call.Arguments().size() != 3)
        return call.UsageError(QStringLiteral("points import takes PROFILE TABLE"));
    int model = ModelUnknown;
    if (!modelOf(call, &model))
        return ExitUsage;
    QList<int> selection;
    if (call.IsSet("select")) {
        QString why;
        const auto parsed = PointsImport::ParseSelection(call.Value("select"), &why);
        if (!parsed)
            return call.UsageError(QStringLiteral("--select: %1").arg(why));
        selection = *parsed;
    }
    bool badStart = false;
    const int start = call.Count("start", 1, &badStart).value_or(1);
    if (badStart)
        return ExitUsage;
    if (start > PointCount)
        return call.UsageError(QStringLiteral("--start takes a point from 1 to %1, not %2").arg(PointCount).arg(start));

    const QString profileFile = call.Argument(1);
    FileLines lines;
    TProfile profile(&lines, nullptr);
    int code = ExitOk;
    if (!loadProfile(call, profileFile, lines, profile, &code))
        return code;
    const std::optional<Table> table = readTable(call, call.Argument(2), &code);
    if (!table)
        return code;
    const QList<PointsImport::Row> rows = PointsImport::Rows(table->read.transponders, BandSetup::FromProfile(profile), model);
    const PointsImport::Result result = PointsImport::Apply(profile, rows, selection, start);
    if (!result.ok)
        return call.FileError(QStringLiteral("%1: %2; nothing was written").arg(table->shown, result.error));

    // Save As names the full path of the file written.
    const QString out = call.IsSet("output") ? call.Value("output") : profileFile;
    FileLines written;
    profile.WriteToList(written, AbsoluteFileName(out));
    const ProFileResult saved = WriteProFile(out, written);
    if (!saved.ok)
        return call.FileError(saved.error);
    for (qsizetype i = 0; i < result.filled.size(); ++i)
        CliOut(QStringLiteral("point %1  %2  <- transponder %3")
                   .arg(result.filled[i] + 1, 2)
                   .arg(pointText(profile.Point(result.filled[i])))
                   .arg(result.numbers[i]));
    CliOut(QStringLiteral("Filled points %1 to %2 of %3 from %4")
               .arg(result.filled.first() + 1)
               .arg(result.filled.last() + 1)
               .arg(CliCall::Shown(out), table->shown));
    if (result.leftOut > 0)
        call.Note(QStringLiteral("%1 more importable transponders found no point after point %2 (--select, --start choose)")
                      .arg(result.leftOut)
                      .arg(PointCount));
    return ExitOk;
}

// ---- export -----------------------------------------------------------------

int runExport(CliCall& call)
{
    if (call.Arguments().size() != 3)
        return call.UsageError(QStringLiteral("points export takes PROFILE OUT"));
    const QString profileFile = call.Argument(1);
    FileLines lines;
    TProfile profile(&lines, nullptr);
    int code = ExitOk;
    if (!loadProfile(call, profileFile, lines, profile, &code))
        return code;
    const QString out = call.Argument(2);
    if (const auto error = PointsExport::Write(out, PointsExport::Text(profile, QFileInfo(profileFile).fileName())))
        return call.FileError(*error);
    for (const QString& note : PointsExport::Notes(profile))
        call.Note(note);
    CliOut(QStringLiteral("Wrote the 16 detection points of %1 to %2 (DVBv5 channel file, %3)")
               .arg(CliCall::Shown(profileFile), CliCall::Shown(out), bandText(BandSetup::FromProfile(profile))));
    return ExitOk;
}

int runPoints(CliCall& call)
{
    const QString action = call.Argument(0);
    if (action == QLatin1String("tables"))
        return call.Arguments().size() == 1 ? runTables(call) : call.UsageError(QStringLiteral("points tables takes no arguments"));
    if (action == QLatin1String("list"))
        return runList(call);
    if (action == QLatin1String("import"))
        return runImport(call);
    if (action == QLatin1String("export"))
        return runExport(call);
    return call.UsageError(QStringLiteral("unknown points action '%1' (tables, list, import or export)").arg(CliCall::Shown(action)));
}

const CliCommandRegistration pointsCommand({
    .name = "points",
    .arguments = "ACTION [ARGS...]",
    .summary = "detection points from transponder tables: points tables | list TABLE | import PROFILE TABLE | export PROFILE OUT",
    .help =
        "Fills detection points from a satellite's transponders, and writes the points as\n"
        "a channel file.\n"
        "\n"
        "  points tables                 the satellites of the system's tables (Debian's\n"
        "                                dtv-scan-tables: /usr/share/dvb/dvb-s), with their\n"
        "                                orbital positions and transponder counts\n"
        "  points list TABLE             TABLE's transponders, numbered from 1, each with the\n"
        "                                point it gives or why it cannot be imported\n"
        "  points import PROFILE TABLE   the importable transponders (or those --select names)\n"
        "                                fill points --start N, N+1, ... up to point 16; the\n"
        "                                other points and the configuration stay as they are;\n"
        "                                PROFILE is rewritten whole or not at all (or -o OUT)\n"
        "  points export PROFILE OUT     the 16 points as a DVBv5 channel file, one section\n"
        "                                per point, named after it\n"
        "\n"
        "TABLE is a channel file (DVBv5; with libdvbv5 also the legacy scan and zap formats)\n"
        "or the name of a satellite of the system's tables, as Hotbird-13.0E.\n"
        "KESTRALIN_DVB_TABLES (folders separated by ':') replaces the folders searched.\n"
        "A transponder gives a point in the band and oscillators of PROFILE's configuration\n"
        "(list: --profile, else the defaults): in Ku band 22 kHz is on from 11700 MHz up and\n"
        "the first IF is the downlink minus that oscillator; in C band the first IF is the\n"
        "oscillator minus the downlink. It cannot be imported with another delivery system\n"
        "than DVB-S or DVB-S2, APSK or QAM, DVB-S with 8PSK, no polarisation, a first IF\n"
        "outside 950 - 2150 MHz, or a symbol rate outside the meter's limits (--model).\n"
        "\n"
        "Exit status: 0 done, 1 no satellite tables were found (tables), 2 a usage error,\n"
        "a file that cannot be read or written, or a selection that cannot be imported\n"
        "(nothing is written then).",
    .options = {
        {"select", "import: the transponders to import, numbered as points list shows them, in the "
                   "order to fill (1,4,7 or 3-6).", "LIST"},
        {"start", "import: the first point to fill, 1 to 16 (default 1).", "N"},
        {"o,output", "import: write the profile to OUT instead of rewriting PROFILE.", "OUT"},
        {"model", "import, list: the symbol-rate limits of this meter, KESTRALIN or KESTRALIN+ "
                  "(default: the KESTRALIN+'s, 2000 - 45000 kS/s).", "MODEL"},
        {"profile", "list: the band and oscillators of FILE's configuration (default: the default "
                    "configuration, Ku band 9750 / 10600 MHz).", "FILE"},
        {"json", "tables: a JSON list of {name, position, path, transponders}; list: one JSON object "
                 "{table, format, reader, transponders: [{number, name, delivery_system, frequency, "
                 "polarization, symbol_rate, inner_fec, modulation, inversion, importable, point or reason}]}."},
    },
    .run = runPoints,
});

} // namespace
