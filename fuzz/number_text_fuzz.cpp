// SPDX-License-Identifier: GPL-3.0-or-later
// The number boxes' text parser on any text, in one of several locales (the
// first byte picks it; the rest is the typed text as UTF-8).
//
// Checked: a whole number that parses prints back to the same value; a
// decimal that parses gives the same verdict in both readers, stays within
// the saturation limit, agrees with its binary reading, and what the box
// shows for it (one decimal) parses back to the value rounded to that tenth.

#include "fuzz_check.h"

#include "editors/number_text.h"

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

const QLocale& LocaleFor(std::uint8_t pick)
{
    static const QLocale locales[] = {
        QLocale::c(),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Arabic, QLocale::Egypt),
        QLocale(QLocale::Persian, QLocale::Iran),
        QLocale(QLocale::Swedish, QLocale::Sweden),
        QLocale(QLocale::Hindi, QLocale::India),
    };
    return locales[pick % (sizeof locales / sizeof locales[0])];
}

std::int64_t Pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// value / 10^(decimals - 1) rounded half away from zero, times 10^(decimals - 1):
// the value as the box shows it, back in the same unit.
std::int64_t RoundedToTenth(std::int64_t value, int decimals)
{
    if (decimals <= 1)
        return value;
    const std::int64_t step = Pow10(decimals - 1);
    const std::int64_t q = (std::llabs(value) + step / 2) / step;
    return (value < 0 ? -q : q) * step;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 256)
        return 0;
    const QLocale& locale = LocaleFor(data[0]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    if (const std::optional<std::int32_t> whole = NumberText::ToInt(text)) {
        FUZZ_CHECK(NumberText::ToInt(QString::number(*whole)) == whole);
        // Every whole number is a decimal too.
        if (text.trimmed() == text)
            FUZZ_CHECK(NumberText::ToScaled(text, 0, locale) == std::int64_t(*whole));
    }

    const std::optional<double> binary = NumberText::ToDouble(text, locale);
    for (const int decimals : {0, 1, 3}) {
        const std::optional<std::int64_t> scaled = NumberText::ToScaled(text, decimals, locale);
        FUZZ_CHECK(scaled.has_value() == binary.has_value());
        if (!scaled)
            continue;
        const std::int64_t v = *scaled;
        FUZZ_CHECK(std::llabs(v) <= NumberText::ScaledLimit);
        if (std::llabs(v) < NumberText::ScaledLimit / 10) {
            // The exact reading is the binary one with the further fraction dropped.
            const double expected = *binary * double(Pow10(decimals));
            FUZZ_CHECK(std::fabs(expected - double(v)) <= 1.0 + std::fabs(expected) * 1e-12);
        }
        if (std::llabs(v) >= NumberText::ScaledLimit / 10)
            continue;
        const QString shown = NumberText::FromScaled(v, decimals, locale);
        const std::optional<std::int64_t> back = NumberText::ToScaled(shown, decimals, locale);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(*back == RoundedToTenth(v, decimals));
        FUZZ_CHECK(NumberText::ToDouble(shown, locale).has_value());
    }

    if (binary && std::isfinite(*binary) && std::fabs(*binary) < 1e15) {
        const QString shown = NumberText::OneDecimal(*binary, locale);
        const std::optional<double> back = NumberText::ToDouble(shown, locale);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(std::fabs(*back - *binary) <= 0.05 + std::fabs(*binary) * 1e-12);
    }
    return 0;
}
