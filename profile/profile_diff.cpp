// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/profile_diff.h"

#include "base/shown_text.h"
#include "profile/number_format.h"

#include <initializer_list>
#include <utility>

namespace {

const char* const CodeRateNames[] = {"1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8",
                                     "1/4", "1/3", "2/5", "3/5", "8/9", "9/10"};

using Choices = std::initializer_list<std::pair<unsigned, const char*>>;

// A stored code the editors have no text for reads as the code itself.
QString choice(unsigned value, Choices names)
{
    for (const auto& [code, name] : names) {
        if (code == value)
            return QLatin1String(name);
    }
    return QStringLiteral("code %1").arg(value);
}

QString oneDecimal(unsigned tenths, const char* unit)
{
    return LocaleDecimal(tenths, 1) + QLatin1Char(' ') + QLatin1String(unit);
}

// kHz as MHz to the kHz: a point's frequency differs in its last kHz when
// the equipment stored one byte wrong, and one decimal would hide that; all
// three decimals, so the values of a column line up.
QString mhzFromKhz(std::uint32_t khz)
{
    return LocaleDecimal(khz, 3, 3) + QLatin1String(" MHz");
}

QString berText(unsigned bits, const char* second)
{
    switch (bits) {
    case 2: return QStringLiteral("%1 (with Bar)").arg(QLatin1String(second));
    case 3: return QStringLiteral("Both (CBER+%1)").arg(QLatin1String(second));
    default: return QStringLiteral("CBER (with Bar)");
    }
}

QString quoted(const QByteArray& bytes)
{
    return QLatin1Char('"') + ReadableText(bytes) + QLatin1Char('"');
}

// One compared field: what is compared (the stored value), how it reads,
// and the stored code that tells two equal-reading values apart.
template <typename Record>
struct Field {
    const char* key;
    const char* name;
    quint64 (*stored)(const Record&);
    QString (*text)(quint64);
    quint64 (*whole)(const Record&) = nullptr; // the record's field when stored is a part of it
};

template <typename Record>
void compareRecord(const Record& a, const Record& b, ProfileBlock block, int record,
                   std::initializer_list<Field<Record>> fields, QList<ProfileDifference>& out)
{
    for (const Field<Record>& f : fields) {
        const quint64 va = f.stored(a);
        const quint64 vb = f.stored(b);
        if (va == vb)
            continue;
        ProfileDifference d {block, record, QLatin1String(f.name), QLatin1String(f.key), f.text(va), f.text(vb)};
        d.rawA = qint64(f.whole ? f.whole(a) : va);
        d.rawB = qint64(f.whole ? f.whole(b) : vb);
        if (d.a == d.b) {
            d.a += QStringLiteral(" (code %1)").arg(va);
            d.b += QStringLiteral(" (code %1)").arg(vb);
        }
        out << d;
    }
}

using C = ConfigRecord;
using P = DetPoint;

const std::initializer_list<Field<C>> ConfigFields = {
    {"PointIndex", "Initial detection point index", [](const C& c) -> quint64 { return c.PointIndex; },
     [](quint64 v) { return QString::number(v + 1); }},
    {"LastIndex", "Last detection point index", [](const C& c) -> quint64 { return c.LastIndex; },
     [](quint64 v) { return QString::number(v + 1); }},
    {"VLNB", "Detection LNB voltage", [](const C& c) -> quint64 { return c.VLNB; },
     [](quint64 v) { return choice(unsigned(v), {{1, "13 V (V/R)"}, {2, "18 V (H/L)"}}); }},
    {"R22kHz", "Detect with 22 kHz", [](const C& c) -> quint64 { return c.R22kHz; },
     [](quint64 v) { return choice(unsigned(v), {{1, "ON"}, {0, "OFF"}}); }},
    {"MinDetLev", "Minimum noise level to detect LNB", [](const C& c) -> quint64 { return c.MinDetLev; },
     [](quint64 v) { return QStringLiteral("%1 %").arg(v); }},
    {"SNRHiQ", "MER threshold for high quality signal", [](const C& c) -> quint64 { return c.SNRHiQ; },
     [](quint64 v) { return oneDecimal(unsigned(v), "dB"); }},
    {"LNBtask", "LNB manager", [](const C& c) -> quint64 { return c.LNBtask; },
     [](quint64 v) { return choice(unsigned(v), {{1, "LNB ON"}, {0, "LNB OFF"}}); }},
    {"Sound", "Sound Selection", [](const C& c) -> quint64 { return c.Sound; },
     [](quint64 v) { return choice(unsigned(v), {{0, "Disabled"}, {1, "Enabled"}, {2, "Only Warnings"}}); }},
    {"OscLowLNB", "LNB Osc Low", [](const C& c) -> quint64 { return c.OscLowLNB; },
     [](quint64 v) { return oneDecimal(unsigned(v) * 10, "MHz"); }},
    {"OscHighLNB", "LNB Osc High", [](const C& c) -> quint64 { return c.OscHighLNB; },
     [](quint64 v) { return oneDecimal(unsigned(v) * 10, "MHz"); }},
    {"FreqOption", "Freq Option", [](const C& c) -> quint64 { return c.FreqOption; },
     [](quint64 v) {
         return choice(unsigned(v), {{0, "First IF (Tuning First IF Freq)"}, {1, "DownLink (Tuning DL Freq)"}});
     }},
    {"Units", "Units Selection", [](const C& c) -> quint64 { return c.Units; },
     [](quint64 v) { return choice(unsigned(v), {{0, "dBuV"}, {1, "dBmV"}, {2, "dBm"}}); }},
    {"Reserved", "Reserved", [](const C& c) -> quint64 { return c.Reserved; },
     [](quint64 v) { return QString::number(v); }},
    {"ContrastLCD", "Display Contrast", [](const C& c) -> quint64 { return c.ContrastLCD; },
     [](quint64 v) { return QString::number(v); }},
    // The one byte holds both BER lists; bits 4-7 go with the DVB-S2 list so
    // that every bit of the byte is compared.
    {"ShowBER", "BER selection DVB-S", [](const C& c) -> quint64 { return c.ShowBER & 0x03; },
     [](quint64 v) { return berText(unsigned(v), "VBER"); }, [](const C& c) -> quint64 { return c.ShowBER; }},
    {"ShowBER", "BER selection DVB-S2", [](const C& c) -> quint64 { return c.ShowBER >> 2; },
     [](quint64 v) { return berText(unsigned(v) & 0x03, "LBER"); }, [](const C& c) -> quint64 { return c.ShowBER; }},
    {"SatBand", "SAT BAND", [](const C& c) -> quint64 { return c.SatBand; },
     [](quint64 v) { return choice(unsigned(v), {{0xAA, "C-Band"}, {0x00, "Ku-Band"}}); }},
    {"OscBandCLNB", "LNB Osc (C-Band)", [](const C& c) -> quint64 { return c.OscBandCLNB; },
     [](quint64 v) { return oneDecimal(unsigned(v) * 10, "MHz"); }},
};

const std::initializer_list<Field<P>> PointFields = {
    {"Freq", "Tuning frequency at first IF", [](const P& p) -> quint64 { return p.Freq; },
     [](quint64 v) { return mhzFromKhz(std::uint32_t(v)); }},
    {"VLNB", "Identify LNB voltage", [](const P& p) -> quint64 { return p.VLNB; },
     [](quint64 v) { return choice(unsigned(v), {{1, "13 V (V/R)"}, {2, "18 V (H/L)"}}); }},
    {"R22kHz", "Identify with 22 kHz", [](const P& p) -> quint64 { return p.R22kHz; },
     [](quint64 v) { return choice(unsigned(v), {{1, "ON"}, {0, "OFF"}}); }},
    {"SymRate", "Symbol rate", [](const P& p) -> quint64 { return p.SymRate; },
     [](quint64 v) { return QStringLiteral("%1 KS").arg(v); }},
    {"CodeRate", "Code rate", [](const P& p) -> quint64 { return p.CodeRate; },
     [](quint64 v) {
         return v < std::size(CodeRateNames) ? QLatin1String(CodeRateNames[v]) : QStringLiteral("code %1").arg(v);
     }},
    {"SpecInv", "Spectral inversion", [](const P& p) -> quint64 { return p.SpecInv; },
     [](quint64 v) { return choice(unsigned(v), {{1, "on"}, {0, "off"}}); }},
    {"DVB", "DVB-S/S2", [](const P& p) -> quint64 { return p.DVB; },
     [](quint64 v) { return choice(unsigned(v), {{0, "DVB-S"}, {1, "DVB-S2"}, {2, "DSS"}}); }},
    {"Const", "Constellation", [](const P& p) -> quint64 { return p.Const; },
     [](quint64 v) { return choice(unsigned(v), {{1, "QPSK"}, {3, "8PSK"}}); }},
};

constexpr char NameField[] = "Name";
constexpr char TextField[] = "Text";

} // namespace

QString ReadableText(const QByteArray& bytes)
{
    ShownTextRule quoted;
    quoted.doubleBackslash = true;
    return ShownBytes(bytes, quoted);
}

QString DifferenceCountText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 field differs") : QStringLiteral("%1 fields differ").arg(count);
}

QList<ProfileDifference> DiffProfiles(const TProfile& a, const TProfile& b, const ProfileRecords& records)
{
    QList<ProfileDifference> out;
    if (records.config)
        compareRecord(a.Config(), b.Config(), ProfileBlock::Config, 0, ConfigFields, out);
    for (int k = 0; k < PointCount; ++k) {
        if (!records.points[std::size_t(k)])
            continue;
        const DetPoint& pa = a.Point(k);
        const DetPoint& pb = b.Point(k);
        const qsizetype before = out.size();
        compareRecord(pa, pb, ProfileBlock::Points, k + 1, PointFields, out);
        // The name sits between the spectral inversion and the standard.
        if (pa.Name != pb.Name) {
            qsizetype at = before;
            while (at < out.size() && out[at].key != QLatin1String("DVB") && out[at].key != QLatin1String("Const"))
                ++at;
            ProfileDifference d {ProfileBlock::Points, k + 1, QLatin1String(NameField),
                                 QLatin1String(NameField), quoted(pa.Name), quoted(pb.Name)};
            d.isText = true;
            d.textA = pa.Name;
            d.textB = pb.Name;
            out.insert(at, d);
        }
    }
    for (int i = 0; i < MessageCount; ++i) {
        if (!records.messages[std::size_t(i)])
            continue;
        const QByteArray& ta = a.Message(i).Text;
        const QByteArray& tb = b.Message(i).Text;
        if (ta != tb) {
            ProfileDifference d {ProfileBlock::Messages, i, QLatin1String(TextField), QLatin1String(TextField),
                                 quoted(ta), quoted(tb)};
            d.isText = true;
            d.textA = ta;
            d.textB = tb;
            out << d;
        }
    }
    return out;
}

QString DifferenceRecordText(const ProfileDifference& d)
{
    switch (d.block) {
    case ProfileBlock::Config: return QStringLiteral("configuration");
    case ProfileBlock::Points: return QStringLiteral("point %1").arg(d.record);
    default: return QStringLiteral("message %1").arg(d.record);
    }
}

QString DifferenceLine(const ProfileDifference& d, const QString& labelA, const QString& labelB)
{
    return QStringLiteral("%1 \"%2\": %3 %4, %5 %6")
        .arg(DifferenceRecordText(d), d.field, labelA, d.a, labelB, d.b);
}

QList<DiffField> DiffFields(ProfileBlock block)
{
    QList<DiffField> fields;
    switch (block) {
    case ProfileBlock::Config:
        for (const Field<C>& f : ConfigFields)
            fields << DiffField {f.key, f.name};
        break;
    case ProfileBlock::Points:
        for (const Field<P>& f : PointFields) {
            if (QLatin1String(f.key) == QLatin1String("DVB"))
                fields << DiffField {NameField, NameField};
            fields << DiffField {f.key, f.name};
        }
        break;
    default:
        fields << DiffField {TextField, TextField};
        break;
    }
    return fields;
}
