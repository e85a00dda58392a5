// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QDateTime;

// The program's time stamp, in the log and the .pro header: the user's short
// date and long time ("25/12/2026 10:15:02 UTC").
QString TimeStamp();
// The same form for another moment (when a backup was taken).
QString TimeStamp(const QDateTime& when);
