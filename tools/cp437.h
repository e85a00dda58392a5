// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>

// Code page 437, the console's character set: the glyph each byte shows,
// and the byte a typed character becomes (0 when the page has none).
char16_t Cp437ToUnicode(quint8 byte);
quint8 UnicodeToCp437(char16_t character);
