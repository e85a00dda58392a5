// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/transponders/transponder_point.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t KHzPerMHz = 1000;

QString mhzText(std::int64_t khz)
{
    return QString::number(double(khz) / KHzPerMHz, 'f', khz % KHzPerMHz == 0 ? 0 : 3);
}

int codeOf(const QString& text)
{
    return int(DetPointsLogic::CodeRateTable().indexOf(text));
}

} // namespace

DetPointsLogic::Limits TransponderPoint::SymRateLimits(int model, int dvb, int constel)
{
    if (model == ModelKestralin)
        return DetPointsLogic::SymRateLimits(model, dvb, constel);
    return {ImportSymRateMin, ImportSymRateMax};
}

bool TransponderPoint::IsPlaceholderName(const QString& name)
{
    static const QRegularExpression placeholder(QStringLiteral("^channel\\s*\\d*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    return placeholder.match(name.trimmed()).hasMatch();
}

QByteArray TransponderPoint::MeterText(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        if ((c.unicode() >= 0x20 && c.unicode() < 0x7F) || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)) {
            out += char(c.unicode());
            continue;
        }
        if (c.isLowSurrogate())
            continue; // its high half was replaced already
        // A letter with a mark the meter's characters lack keeps its letter.
        const QString base = QString(c).normalized(QString::NormalizationForm_D);
        const QChar first = base.isEmpty() ? QChar() : base.at(0);
        out += first.unicode() >= 0x20 && first.unicode() < 0x7F ? char(first.unicode()) : '?';
    }
    return out;
}

QByteArray TransponderPoint::PointName(const Transponder& t)
{
    const QString own = t.name.trimmed();
    if (!own.isEmpty() && !IsPlaceholderName(own)) {
        const QByteArray text = MeterText(own).left(8);
        // A name in a script the meter cannot show says nothing on its LCD.
        if (text.count('?') + text.count(' ') < text.size())
            return text;
    }
    return QByteArray::number(t.frequency / KHzPerMHz) + char(Transponder::PolarizationLetter(t.polarization).unicode());
}

TransponderPoint::Mapping TransponderPoint::Map(const Transponder& t, const BandSetup& band, int model)
{
    Mapping m;
    auto refuse = [&m](const QString& why) {
        m.reason = why;
        return m;
    };
    int dvb = 0;
    if (t.deliverySystem == QLatin1String("DVBS"))
        dvb = 0;
    else if (t.deliverySystem == QLatin1String("DVBS2"))
        dvb = 1;
    else
        return refuse(t.deliverySystem.isEmpty()
                          ? QStringLiteral("no delivery system given")
                          : QStringLiteral("delivery system %1: the meter tunes DVB-S and DVB-S2").arg(t.deliverySystem));

    const QString mod = t.modulation;
    int constel = 0; // list position: 0 QPSK, 1 8PSK
    if (mod == QLatin1String("QPSK")) {
        constel = 0;
    } else if (mod == QLatin1String("PSK/8")) {
        if (dvb == 0)
            return refuse(QStringLiteral("DVB-S with PSK/8: the table contradicts itself (DVB-S is QPSK)"));
        constel = 1;
    } else if (mod.isEmpty() || mod == QLatin1String("AUTO") || mod == QLatin1String("QAM/AUTO")) {
        // QAM/AUTO is what libdvbv5 fills in for a modulation the table leaves to the tuner.
        if (dvb == 1)
            return refuse(QStringLiteral("DVB-S2 without a modulation (QPSK or PSK/8)"));
        constel = 0;
    } else {
        return refuse(QStringLiteral("modulation %1: the meter has QPSK and 8PSK").arg(mod));
    }

    if (t.polarization == Transponder::Polarization::None)
        return refuse(QStringLiteral("no polarisation"));

    DetPoint p;
    const std::int64_t downlink = t.frequency;
    std::int64_t firstIf = 0;
    if (band.CBand()) {
        p.R22kHz = 0;
        firstIf = std::int64_t(band.oscBandC) * KHzPerMHz - downlink;
    } else {
        const bool toneOn = downlink >= HighBandFromKHz && band.oscLow != band.oscHigh;
        p.R22kHz = toneOn ? 1 : 0;
        firstIf = downlink - std::int64_t(toneOn ? band.oscHigh : band.oscLow) * KHzPerMHz;
    }
    if (firstIf < DetPointsLogic::FirstIfMinKHz || firstIf > DetPointsLogic::FirstIfMaxKHz)
        return refuse(QStringLiteral("first IF %1 MHz outside 950 - 2150 MHz").arg(mhzText(firstIf)));
    p.Freq = std::uint32_t(firstIf);

    p.VLNB = t.polarization == Transponder::Polarization::Vertical || t.polarization == Transponder::Polarization::Right
                 ? 1
                 : 2;

    if (!t.symbolRate)
        return refuse(QStringLiteral("no symbol rate"));
    const std::int64_t kss = (std::int64_t(*t.symbolRate) + 500) / 1000;
    const DetPointsLogic::Limits limits = SymRateLimits(model, dvb, constel);
    if (kss < limits.low || kss > limits.high)
        return refuse(QStringLiteral("symbol rate %1 kS/s outside %2 - %3 kS/s").arg(kss).arg(limits.low).arg(limits.high));
    p.SymRate = std::uint16_t(kss);

    p.DVB = std::uint8_t(dvb);
    p.Const = constel == 1 ? 3 : 1;
    // A rate the list for this standard does not offer shows as "3/4" in the
    // editor, and so does AUTO.
    const QStringList offered = DetPointsLogic::OfferedCodeRates(dvb, constel);
    p.CodeRate = std::uint8_t(offered.contains(t.innerFec) ? codeOf(t.innerFec) : codeOf(QStringLiteral("3/4")));
    p.SpecInv = t.inversion == QLatin1String("ON") ? 1 : 0;
    p.Name = PointName(t).leftJustified(8, ' ');
    m.point = p;
    return m;
}

Transponder TransponderPoint::FromPoint(const DetPoint& p, const BandSetup& band)
{
    Transponder t;
    t.name = QString::fromLatin1(p.Name.left(8));
    while (t.name.endsWith(QLatin1Char(' ')))
        t.name.chop(1);
    t.deliverySystem = p.DVB == 1 ? QStringLiteral("DVBS2") : p.DVB == 2 ? QStringLiteral("DSS") : QStringLiteral("DVBS");
    const std::int64_t osc = std::int64_t(DetPointsLogic::OscillatorMHz(band, p.R22kHz == 1)) * KHzPerMHz;
    const std::int64_t downlink = band.CBand() ? osc - std::int64_t(p.Freq) : osc + std::int64_t(p.Freq);
    t.frequency = std::uint32_t(std::clamp<std::int64_t>(downlink, 0, std::numeric_limits<std::uint32_t>::max()));
    t.polarization = p.VLNB == 1 ? Transponder::Polarization::Vertical : Transponder::Polarization::Horizontal;
    t.symbolRate = std::uint32_t(p.SymRate) * 1000u;
    t.innerFec = p.CodeRate < DetPointsLogic::CodeRateTable().size() ? DetPointsLogic::CodeRateTable().at(p.CodeRate)
                                                                     : QStringLiteral("AUTO");
    // As the editor shows and stores it: DVB-S and DSS are QPSK.
    t.modulation = p.DVB == 1 && p.Const == 3 ? QStringLiteral("PSK/8") : QStringLiteral("QPSK");
    t.inversion = p.SpecInv == 1 ? QStringLiteral("ON") : QStringLiteral("OFF");
    return t;
}

QString TransponderPoint::RoundTripNote(const DetPoint& p, const BandSetup& band)
{
    const Mapping back = Map(FromPoint(p, band), band, ModelKestralinPlus);
    if (!back.point)
        return back.reason;
    const DetPoint& q = *back.point;
    if (q.R22kHz != p.R22kHz)
        return QStringLiteral("22 kHz %1 where the band gives %2; imported again it is %2 with first IF %3 MHz")
            .arg(p.R22kHz == 1 ? QStringLiteral("ON") : QStringLiteral("OFF"),
                 q.R22kHz == 1 ? QStringLiteral("ON") : QStringLiteral("OFF"), mhzText(q.Freq));
    if (q.Name != p.Name)
        return QStringLiteral("the name \"%1\" comes back as \"%2\"")
            .arg(QString::fromLatin1(p.Name).trimmed(), QString::fromLatin1(q.Name).trimmed());
    if (q.CodeRate != p.CodeRate)
        return QStringLiteral("code rate %1 is not offered for this standard; imported again it is 3/4")
            .arg(p.CodeRate < DetPointsLogic::CodeRateTable().size() ? DetPointsLogic::CodeRateTable().at(p.CodeRate)
                                                                      : QString::number(p.CodeRate));
    if (!(q == p))
        return QStringLiteral("imported again it differs");
    return QString();
}
