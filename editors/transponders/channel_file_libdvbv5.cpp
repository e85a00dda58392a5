// SPDX-License-Identifier: GPL-3.0-or-later
// Channel files through libdvbv5, the Linux media tools' own reader.
#include "editors/transponders/channel_file.h"

#include "editors/transponders/dvbv5_text.h"

#include <QFile>

extern "C" {
#include <libdvbv5/dvb-fe.h>
#include <libdvbv5/dvb-file.h>
#include <libdvbv5/dvb-v5-std.h>
#include <libdvbv5/libdvb-version.h>
}

#include <iterator>

namespace {

constexpr std::uint32_t Unset = 0xFFFFFFFFu; // libdvbv5's "not given"
constexpr std::uint32_t ZapMHzBelow = 100000;

std::optional<std::uint32_t> property(dvb_entry* entry, std::uint32_t cmd)
{
    std::uint32_t value = 0;
    if (dvb_retrieve_entry_prop(entry, cmd, &value) != 0)
        return std::nullopt;
    return value;
}

template <std::size_t N>
QString nameOf(const char* (&names)[N], std::optional<std::uint32_t> value, const QString& absent)
{
    if (!value || *value == Unset)
        return absent;
    if (*value < N && names[*value])
        return QString::fromLatin1(names[*value]);
    return QStringLiteral("#%1").arg(*value);
}

Transponder fromEntry(dvb_entry* e)
{
    Transponder t;
    t.name = e->channel ? QString::fromUtf8(e->channel) : QString();
    t.deliverySystem = nameOf(delivery_system_name, property(e, DTV_DELIVERY_SYSTEM), QString());
    t.frequency = property(e, DTV_FREQUENCY).value_or(0);
    switch (property(e, DTV_POLARIZATION).value_or(POLARIZATION_OFF)) {
    case POLARIZATION_H: t.polarization = Transponder::Polarization::Horizontal; break;
    case POLARIZATION_V: t.polarization = Transponder::Polarization::Vertical; break;
    case POLARIZATION_L: t.polarization = Transponder::Polarization::Left; break;
    case POLARIZATION_R: t.polarization = Transponder::Polarization::Right; break;
    default: t.polarization = Transponder::Polarization::None; break;
    }
    const auto rate = property(e, DTV_SYMBOL_RATE);
    if (rate && *rate != Unset)
        t.symbolRate = *rate;
    t.innerFec = nameOf(fe_code_rate_name, property(e, DTV_INNER_FEC), QStringLiteral("AUTO"));
    t.modulation = nameOf(fe_modulation_name, property(e, DTV_MODULATION), QString());
    t.inversion = nameOf(fe_inversion_name, property(e, DTV_INVERSION), QStringLiteral("AUTO"));
    return t;
}

// The older formats carry no "[section]": the legacy scan lines start with
// the system's letter ("S 11362000 H 22000000 2/3"), zap lines are
// colon-separated ("name:11362:h:0:22000:...").
std::pair<dvb_file_formats, const char*> formatOf(const QByteArray& bytes)
{
    if (Dvbv5Text::LooksLikeDvbv5(bytes))
        return {FILE_DVBV5, "DVBv5"};
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray first = line.split(' ').first();
        static const QList<QByteArray> systems{"S", "S1", "S2", "T", "T2", "C", "A"};
        if (systems.contains(first))
            return {FILE_CHANNEL, "channel"};
        if (line.contains(':'))
            return {FILE_ZAP, "zap"};
        break;
    }
    return {FILE_UNKNOWN, ""};
}

// libdvbv5 1.22 leaves the polarisation of DVB-S zap lines
// ("name:11494:h:22000:...") unset. The third field of each line gives it;
// only when the lines and the entries agree one to one, name by name.
void zapPolarizations(const QByteArray& bytes, QList<Transponder>& entries)
{
    QList<QList<QByteArray>> lines;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            lines << line.split(':');
    }
    if (lines.size() != entries.size())
        return;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (lines[i].size() < 3 || QString::fromUtf8(lines[i][0]) != entries[i].name)
            return;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].polarization != Transponder::Polarization::None)
            continue;
        if (const auto p = Transponder::PolarizationFromText(QString::fromLatin1(lines[i][2])))
            entries[i].polarization = *p;
    }
}

} // namespace

bool ChannelFilesByLibrary()
{
    return true;
}

QString ChannelFileLibraryName()
{
    return QStringLiteral("libdvbv5 %1").arg(QLatin1String(LIBDVBV5_VERSION));
}

std::optional<ChannelFileResult> ReadChannelFileWithLibrary(const ChannelFileBytes& file, const QString& shown)
{
    Q_UNUSED(shown);
    const auto [format, formatName] = formatOf(file.bytes);
    if (format == FILE_UNKNOWN)
        return std::nullopt;
    const QByteArray fsPath = QFile::encodeName(file.fsPath);
    // Zap files of satellites name no system; DVB-S is what the meter tunes.
    dvb_file* read = dvb_read_file_format(fsPath.constData(), SYS_DVBS, format);
    if (!read)
        return std::nullopt;
    ChannelFileResult result;
    result.ok = true;
    result.format = QLatin1String(formatName);
    for (dvb_entry* e = read->first_entry; e; e = e->next) {
        if (result.transponders.size() >= Dvbv5Text::MaxEntries) {
            dvb_file_free(read);
            return ChannelFileResult{false, QStringLiteral("%1: more than %2 entries").arg(shown).arg(Dvbv5Text::MaxEntries),
                                     QString(), {}};
        }
        Transponder t = fromEntry(e);
        // Zap files give satellite frequencies in MHz.
        if (format == FILE_ZAP && t.frequency < ZapMHzBelow)
            t.frequency *= 1000;
        result.transponders.append(t);
    }
    dvb_file_free(read);
    if (format == FILE_ZAP)
        zapPolarizations(file.bytes, result.transponders);
    return result;
}
