// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/time_stamp.h"

#include <QDateTime>
#include <QLocale>

QString TimeStamp()
{
    return TimeStamp(QDateTime::currentDateTime());
}

QString TimeStamp(const QDateTime& when)
{
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), QLocale::LongFormat);
}
