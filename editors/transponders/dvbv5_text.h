// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/transponders/transponder.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The DVBv5 channel format of the Linux DVB tools, read and written without
// libdvbv5 (a Windows build has none):
//
//     # comment
//     [name]
//         DELIVERY_SYSTEM = DVBS2
//         FREQUENCY = 11362000
//         ...
//
// Values are checked as libdvbv5 checks them: a word it does not know for a
// known key makes the file unreadable; unknown keys are passed over; a
// section named "CHANNEL" has no name.
class Dvbv5Text {
public:
    static constexpr qsizetype MaxFileBytes = 16 * 1024 * 1024;
    static constexpr int MaxEntries = 100000;

    // shownName names the file in errors.
    static ChannelFileResult Read(const QByteArray& bytes, const QString& shownName);
    // Whether the bytes look like a DVBv5 file (a "[section]" line before any other data line).
    static bool LooksLikeDvbv5(const QByteArray& bytes);
    static QByteArray Write(const QList<Transponder>& transponders, const QByteArray& comment = QByteArray());

    // Whether libdvbv5 gives an entry of this system without a MODULATION "QAM/AUTO".
    static bool ModulationDefaulted(const QString& system);
    // The words libdvbv5 knows for these keys.
    static const QStringList& DeliverySystems();
    static const QStringList& InnerFecs();
    static const QStringList& Modulations();
    static const QStringList& Inversions();
};
