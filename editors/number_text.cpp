// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/number_text.h"

#include "profile/number_format.h"

#include <algorithm>
#include <limits>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The parts of a decimal text: sign, all mantissa digits (leading zeros
// kept), and the power of ten that the last digit stands for.
struct DecimalParts {
    bool negative = false;
    QByteArray digits;
    std::int64_t exponent = 0;
};

std::optional<DecimalParts> splitDecimal(const QString& text, const QLocale& locale)
{
    const QString decimal = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    const QString expChar = locale.exponential();

    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;

    DecimalParts parts;
    if (text.mid(i).startsWith(minus)) {
        parts.negative = true;
        i += minus.size();
    } else if (text.mid(i).startsWith(u'-')) {
        parts.negative = true;
        ++i;
    } else if (text.mid(i).startsWith(plus)) {
        i += plus.size();
    } else if (text.mid(i).startsWith(u'+')) {
        ++i;
    }

    int fractionDigits = 0;
    bool seenPoint = false;
    while (i < end) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            parts.digits.append(char(c.unicode()));
            if (seenPoint)
                ++fractionDigits;
            ++i;
        } else if (!seenPoint && text.mid(i, decimal.size()) == decimal) {
            seenPoint = true;
            i += decimal.size();
        } else {
            break;
        }
    }
    if (parts.digits.isEmpty())
        return std::nullopt;

    std::int64_t exp10 = 0;
    if (i < end) {
        if (text.mid(i, expChar.size()).compare(expChar, Qt::CaseInsensitive) != 0
            && text[i] != u'e' && text[i] != u'E')
            return std::nullopt;
        i += (text[i] == u'e' || text[i] == u'E') ? 1 : expChar.size();
        bool expNegative = false;
        if (i < end && (text[i] == u'-' || text.mid(i).startsWith(minus))) {
            expNegative = true;
            i += text[i] == u'-' ? 1 : minus.size();
        } else if (i < end && (text[i] == u'+' || text.mid(i).startsWith(plus))) {
            i += text[i] == u'+' ? 1 : plus.size();
        }
        bool any = false;
        while (i < end && text[i] >= u'0' && text[i] <= u'9') {
            any = true;
            if (exp10 < 100000)
                exp10 = exp10 * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (!any)
            return std::nullopt;
        if (expNegative)
            exp10 = -exp10;
    }
    if (i != end)
        return std::nullopt;
    parts.exponent = exp10 - fractionDigits;
    return parts;
}

} // namespace

std::optional<std::int32_t> NumberText::ToInt(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return std::nullopt;
        value = value * 10 + (t[i].unicode() - u'0');
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

std::optional<double> NumberText::ToDouble(const QString& text, const QLocale& locale)
{
    const auto parts = splitDecimal(text, locale);
    if (!parts)
        return std::nullopt;
    // Rebuild the number in the C notation and let the library round it once.
    QByteArray c = parts->negative ? "-" : "";
    c += parts->digits;
    c += 'e';
    c += QByteArray::number(qlonglong(parts->exponent));
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromLatin1(c), &ok);
    if (!ok) {
        // Only a magnitude beyond the double range gets here: too large, or
        // too small (below the smallest double, which reads as zero).
        qsizetype first = 0;
        while (first < parts->digits.size() && parts->digits.at(first) == '0')
            ++first;
        // The power of ten of the leading significant digit, plus one.
        const std::int64_t magnitude = parts->exponent + std::int64_t(parts->digits.size() - first);
        if (magnitude <= 0)
            return 0.0;
        return parts->negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return value;
}

std::optional<std::int64_t> NumberText::ToScaled(const QString& text, int decimals, const QLocale& locale)
{
    const auto parts = splitDecimal(text, locale);
    if (!parts)
        return std::nullopt;
    // Digits that stand for 10^(exponent + decimals) and above make the result.
    const std::int64_t shift = parts->exponent + decimals;
    QByteArray digits = parts->digits;
    if (shift < 0) {
        const std::int64_t drop = -shift;
        digits.chop(qsizetype(std::min<std::int64_t>(drop, digits.size())));
    }
    std::int64_t value = 0;
    bool saturated = false;
    for (char d : digits) {
        if (value > (ScaledLimit - (d - '0')) / 10) {
            saturated = true;
            break;
        }
        value = value * 10 + (d - '0');
    }
    if (!saturated && shift > 0) {
        for (std::int64_t k = 0; k < shift && value != 0; ++k) {
            if (value > ScaledLimit / 10) {
                saturated = true;
                break;
            }
            value *= 10;
        }
    }
    if (saturated)
        value = ScaledLimit;
    return parts->negative ? -value : value;
}

QString NumberText::FromScaled(std::int64_t value, int decimals, const QLocale& locale)
{
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    // Bring the value to tenths, rounding half away from zero.
    if (decimals > 1) {
        std::uint64_t divisor = 1;
        for (int k = 1; k < decimals; ++k)
            divisor *= 10;
        magnitude = (magnitude + divisor / 2) / divisor;
    } else if (decimals == 0) {
        magnitude *= 10;
    }
    const std::int64_t tenths = std::int64_t(std::min<std::uint64_t>(magnitude, std::uint64_t(ScaledLimit)));
    return LocaleDecimal(negative ? -tenths : tenths, 1, 1, locale);
}

QString NumberText::OneDecimal(double value, const QLocale& locale)
{
    // Digits 0-9 with the locale's decimal separator and sign, as FromScaled
    // writes them and the readers take them: a locale with digits of its own
    // (Arabic, Persian) would otherwise show a text that its box cannot read.
    QString s = QString::number(value, 'f', 1);
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    const bool zero = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c == u'0' || c == u'.'; });
    s.replace(u'.', locale.decimalPoint());
    // Never show "-0,0".
    return (negative && !zero) ? locale.negativeSign() + s : s;
}

QString NumberText::InvalidInteger(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString NumberText::InvalidFloat(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}
