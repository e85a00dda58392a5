// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/shown_text.h"

namespace {

void appendHex(QString& out, unsigned byte)
{
    out += QLatin1String("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
}

} // namespace

QString ShownText(const QString& text, ShownTextRule rule)
{
    constexpr char16_t RawByteBase = 0xDC00; // U+DC80..U+DCFF carry the bytes 0x80..0xFF
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A character beyond the first plane: both halves as they are.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            shown += text[i];
            shown += text[++i];
        } else if (u >= RawByteBase + 0x80 && u <= RawByteBase + 0xFF) {
            appendHex(shown, u - RawByteBase);
        } else if ((u == u'\t' && rule.keepTab) || (u == u'\n' && rule.keepLineBreak)) {
            shown += text[i];
        } else if (isControl(u)) {
            appendHex(shown, u);
        } else if (u == u'\\' && rule.doubleBackslash) {
            shown += QLatin1String("\\\\");
        } else {
            shown += text[i];
        }
    }
    return shown;
}

QString ShownBytes(const QByteArray& bytes, ShownTextRule rule)
{
    return ShownText(QString::fromLatin1(bytes), rule);
}
