// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/time_stamp.h"

#include <QDateTime>
#include <QLocale>

QString TimeStamp()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), QLocale::LongFormat);
}
