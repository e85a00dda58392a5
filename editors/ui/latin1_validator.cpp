// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/latin1_validator.h"

QValidator::State Latin1Validator::validate(QString& input, int& pos) const
{
    (void)pos;
    for (QChar c : input) {
        if (c.unicode() > 0xFF)
            return Invalid;
    }
    return Acceptable;
}
