// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/number_format.h"

QString LocaleDecimal(std::int64_t value, int decimals, int minDecimals, const QLocale& locale)
{
    decimals = qBound(0, decimals, 18);
    minDecimals = qBound(0, minDecimals, decimals);
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    std::uint64_t unit = 1;
    for (int k = 0; k < decimals; ++k)
        unit *= 10;
    QString fraction = QString::number(magnitude % unit).rightJustified(decimals, QLatin1Char('0'));
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString text = QString::number(magnitude / unit);
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return negative && magnitude != 0 ? locale.negativeSign() + text : text;
}
