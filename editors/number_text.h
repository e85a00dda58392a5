// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// Numbers in the editors' text boxes: whole numbers, and decimals written
// with the user's locale decimal separator in fixed-point notation with one
// decimal. Decimals are parsed exactly from their digits, so a typed tenth
// never loses a unit to binary rounding (1384,6 MHz is 1384600 kHz).
class NumberText {
public:
    // Largest magnitude ToScaled returns; larger values saturate to it.
    static constexpr std::int64_t ScaledLimit = 1'000'000'000'000'000'000LL;

    // A whole number: optional blanks, optional sign, decimal digits.
    // Empty when the text is not a number or does not fit 32 bits.
    static std::optional<std::int32_t> ToInt(const QString& text);

    // A decimal number in the locale's notation (an exponent is accepted).
    static std::optional<double> ToDouble(const QString& text, const QLocale& locale = QLocale());

    // The decimal number times 10^decimals, any further fraction dropped
    // toward zero, computed from the digits without floating point.
    static std::optional<std::int64_t> ToScaled(const QString& text, int decimals,
                                                 const QLocale& locale = QLocale());

    // value / 10^decimals with exactly one decimal, rounded to the nearest
    // tenth (halves away from zero), without thousands separators.
    static QString FromScaled(std::int64_t value, int decimals, const QLocale& locale = QLocale());

    // A binary value with exactly one decimal, rounded to the nearest tenth.
    static QString OneDecimal(double value, const QLocale& locale = QLocale());

    // The two conversion messages, with the offending text.
    static QString InvalidInteger(const QString& text);
    static QString InvalidFloat(const QString& text);
};
