// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/transponders/dvbv5_text.h"

#include <limits>

namespace {

std::optional<std::uint32_t> unsignedValue(const QString& text)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 10);
    if (!ok || v > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return std::uint32_t(v);
}

// The word of the list that text names, ignoring case; empty when none.
QString known(const QStringList& words, const QString& text)
{
    for (const QString& w : words) {
        if (w.compare(text, Qt::CaseInsensitive) == 0)
            return w;
    }
    return QString();
}

} // namespace

const QStringList& Dvbv5Text::DeliverySystems()
{
    static const QStringList words{
        QStringLiteral("UNDEFINED"), QStringLiteral("DVBC/ANNEX_A"), QStringLiteral("DVBC/ANNEX_B"),
        QStringLiteral("DVBT"), QStringLiteral("DSS"), QStringLiteral("DVBS"), QStringLiteral("DVBS2"),
        QStringLiteral("DVBH"), QStringLiteral("ISDBT"), QStringLiteral("ISDBS"), QStringLiteral("ISDBC"),
        QStringLiteral("ATSC"), QStringLiteral("ATSCMH"), QStringLiteral("DTMB"), QStringLiteral("CMMB"),
        QStringLiteral("DAB"), QStringLiteral("DVBT2"), QStringLiteral("TURBO"), QStringLiteral("DVBC/ANNEX_C")};
    return words;
}

const QStringList& Dvbv5Text::InnerFecs()
{
    // libdvbv5's words, and the two low DVB-S2 rates that the meter offers.
    static const QStringList words{
        QStringLiteral("NONE"), QStringLiteral("1/2"), QStringLiteral("2/3"), QStringLiteral("3/4"),
        QStringLiteral("4/5"), QStringLiteral("5/6"), QStringLiteral("6/7"), QStringLiteral("7/8"),
        QStringLiteral("8/9"), QStringLiteral("AUTO"), QStringLiteral("3/5"), QStringLiteral("9/10"),
        QStringLiteral("2/5"), QStringLiteral("1/4"), QStringLiteral("1/3")};
    return words;
}

const QStringList& Dvbv5Text::Modulations()
{
    static const QStringList words{
        QStringLiteral("QPSK"), QStringLiteral("QAM/16"), QStringLiteral("QAM/32"), QStringLiteral("QAM/64"),
        QStringLiteral("QAM/128"), QStringLiteral("QAM/256"), QStringLiteral("QAM/AUTO"), QStringLiteral("VSB/8"),
        QStringLiteral("VSB/16"), QStringLiteral("PSK/8"), QStringLiteral("APSK/16"), QStringLiteral("APSK/32"),
        QStringLiteral("DQPSK"), QStringLiteral("QAM/4_NR")};
    return words;
}

const QStringList& Dvbv5Text::Inversions()
{
    static const QStringList words{QStringLiteral("OFF"), QStringLiteral("ON"), QStringLiteral("AUTO")};
    return words;
}

bool Dvbv5Text::LooksLikeDvbv5(const QByteArray& bytes)
{
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        return line.startsWith('[');
    }
    return false;
}

ChannelFileResult Dvbv5Text::Read(const QByteArray& bytes, const QString& shownName)
{
    ChannelFileResult result;
    result.format = QStringLiteral("DVBv5");
    if (bytes.size() > MaxFileBytes) {
        result.error = QStringLiteral("%1: larger than %2 MiB, not a channel file").arg(shownName).arg(MaxFileBytes >> 20);
        return result;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    Transponder* entry = nullptr;
    auto fail = [&](int lineNo, const QString& why) {
        result.transponders.clear();
        result.error = QStringLiteral("%1, line %2: %3").arg(shownName).arg(lineNo).arg(why);
        return result;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            if (end < 0)
                return fail(lineNo, QStringLiteral("a section name without its closing \"]\""));
            if (result.transponders.size() >= MaxEntries)
                return fail(lineNo, QStringLiteral("more than %1 entries").arg(MaxEntries));
            QString name = line.mid(1, end - 1);
            // Leading blanks are not part of the name; trailing ones are.
            qsizetype lead = 0;
            while (lead < name.size() && name.at(lead).isSpace())
                ++lead;
            name = name.mid(lead);
            if (name == QLatin1String("CHANNEL"))
                name.clear();
            result.transponders.append(Transponder{});
            entry = &result.transponders.last();
            entry->name = name;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return fail(lineNo, QStringLiteral("\"%1\" is neither a section nor KEY = VALUE").arg(line.left(40)));
        if (!entry)
            return fail(lineNo, QStringLiteral("KEY = VALUE before the first [section]"));
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (value.isEmpty())
            return fail(lineNo, QStringLiteral("%1 has no value").arg(key));
        auto invalid = [&] { return fail(lineNo, QStringLiteral("%1 is not a valid %2").arg(value.left(40), key)); };
        if (key == QLatin1String("DELIVERY_SYSTEM")) {
            entry->deliverySystem = known(DeliverySystems(), value);
            if (entry->deliverySystem.isEmpty())
                return invalid();
        } else if (key == QLatin1String("FREQUENCY")) {
            const auto v = unsignedValue(value);
            if (!v)
                return invalid();
            entry->frequency = *v;
        } else if (key == QLatin1String("SYMBOL_RATE")) {
            const auto v = unsignedValue(value);
            if (!v)
                return invalid();
            entry->symbolRate = *v;
        } else if (key == QLatin1String("POLARIZATION")) {
            const auto p = Transponder::PolarizationFromText(value);
            if (!p)
                return invalid();
            entry->polarization = *p;
        } else if (key == QLatin1String("INNER_FEC")) {
            entry->innerFec = known(InnerFecs(), value);
            if (entry->innerFec.isEmpty())
                return invalid();
        } else if (key == QLatin1String("MODULATION")) {
            entry->modulation = known(Modulations(), value);
            if (entry->modulation.isEmpty())
                return invalid();
        } else if (key == QLatin1String("INVERSION")) {
            entry->inversion = known(Inversions(), value);
            if (entry->inversion.isEmpty())
                return invalid();
        }
        // Other keys (STREAM_ID, ROLLOFF, PILOT, VIDEO_PID, ...) tell the meter nothing.
    }
    // What libdvbv5 fills in for a modulation that an entry leaves out.
    for (Transponder& t : result.transponders) {
        if (t.modulation.isEmpty() && ModulationDefaulted(t.deliverySystem))
            t.modulation = QStringLiteral("QAM/AUTO");
    }
    result.ok = true;
    return result;
}

bool Dvbv5Text::ModulationDefaulted(const QString& system)
{
    static const QStringList systems{QStringLiteral("DVBS2"), QStringLiteral("DVBT"), QStringLiteral("DVBT2")};
    return systems.contains(system);
}

QByteArray Dvbv5Text::Write(const QList<Transponder>& transponders, const QByteArray& comment)
{
    QByteArray out;
    if (!comment.isEmpty()) {
        for (const QByteArray& line : comment.split('\n'))
            out += "# " + line + '\n';
        out += '\n';
    }
    for (const Transponder& t : transponders) {
        out += '[' + (t.name.isEmpty() ? QByteArray("CHANNEL") : t.name.toUtf8()) + "]\n";
        auto field = [&out](const char* key, const QString& value) {
            if (!value.isEmpty())
                out += QByteArray("\t") + key + " = " + value.toUtf8() + '\n';
        };
        field("DELIVERY_SYSTEM", t.deliverySystem);
        field("FREQUENCY", QString::number(t.frequency));
        field("POLARIZATION", Transponder::PolarizationText(t.polarization));
        if (t.symbolRate)
            field("SYMBOL_RATE", QString::number(*t.symbolRate));
        field("INNER_FEC", t.innerFec);
        field("MODULATION", t.modulation);
        field("INVERSION", t.inversion);
        out += '\n';
    }
    return out;
}
