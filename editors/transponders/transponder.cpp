// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/transponders/transponder.h"

QString Transponder::PolarizationText(Polarization p)
{
    switch (p) {
    case Polarization::Horizontal: return QStringLiteral("HORIZONTAL");
    case Polarization::Vertical: return QStringLiteral("VERTICAL");
    case Polarization::Left: return QStringLiteral("LEFT");
    case Polarization::Right: return QStringLiteral("RIGHT");
    case Polarization::None: break;
    }
    return QString();
}

QChar Transponder::PolarizationLetter(Polarization p)
{
    const QString text = PolarizationText(p);
    return text.isEmpty() ? QLatin1Char('?') : text.at(0);
}

std::optional<Transponder::Polarization> Transponder::PolarizationFromText(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("HORIZONTAL") || t == QLatin1String("H"))
        return Polarization::Horizontal;
    if (t == QLatin1String("VERTICAL") || t == QLatin1String("V"))
        return Polarization::Vertical;
    if (t == QLatin1String("LEFT") || t == QLatin1String("L"))
        return Polarization::Left;
    if (t == QLatin1String("RIGHT") || t == QLatin1String("R"))
        return Polarization::Right;
    if (t == QLatin1String("OFF") || t == QLatin1String("NONE"))
        return Polarization::None;
    return std::nullopt;
}
