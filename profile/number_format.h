// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

// How every number the user reads is written, in the editors' boxes, the
// comparison tables and the log alike: digits 0-9 (a locale with digits of
// its own would show a text its boxes cannot read back), the locale's
// decimal separator and minus sign, no thousands separators.
//
// value / 10^decimals with at least minDecimals decimals and as many more as
// the value holds: 1178001 kHz reads "1178,001" MHz and 1178000 kHz
// "1178,0" in a locale with a decimal comma, so a value shown is the value
// stored, to its last unit.
QString LocaleDecimal(std::int64_t value, int decimals, int minDecimals = 1, const QLocale& locale = QLocale());
