// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/profile_blocks.h"
#include "profile/tprofile.h"

#include <QList>
#include <QString>

// One field in which two profiles differ, as a user reads it: the field's
// name, value and unit as the editors show them; texts as Latin-1 with
// control bytes escaped. Where the editors would show two different stored
// values alike (any voltage code but 1 reads "18 V (H/L)"), both values carry
// their stored code, so the two always read differently.
struct ProfileDifference {
    ProfileBlock block = ProfileBlock::Config;
    int record = 0;        // point 1..16 and message 0..51 as the editors count them; 0 for the configuration
    QString field;         // "Tuning frequency at first IF"
    QString key;           // the record field behind it: "Freq"
    QString a;             // "1178.000 MHz"
    QString b;
    // The stored values as the record holds them, in the profile's own units
    // (kHz, tens of kHz, codes; ShowBER the whole byte): number for a
    // numeric field, text (the Latin-1 bytes) for a name or a message.
    qint64 rawA = 0;
    qint64 rawB = 0;
    bool isText = false;
    QByteArray textA;
    QByteArray textB;

    bool operator==(const ProfileDifference&) const = default;
};

// Every differing field of the chosen records, in profile order: the
// configuration's fields, then point 1 to 16, then message 0 to 51. Message
// texts are compared; their lengths and access levels are fixed by the format.
QList<ProfileDifference> DiffProfiles(const TProfile& a, const TProfile& b,
                                      const ProfileRecords& records = ProfileRecords::Of(ProfileBlocks::All()));

// "1 field differs", "3 fields differ".
QString DifferenceCountText(qsizetype count);

// "configuration", "point 3", "message 12".
QString DifferenceRecordText(const ProfileDifference& d);
// One line: point 3 "Tuning frequency at first IF": sent 1178.000 MHz, read 1178.001 MHz
QString DifferenceLine(const ProfileDifference& d, const QString& labelA, const QString& labelB);

// An equipment text as a user reads it: Latin-1, control bytes (and the
// C1 range) as \xHH, a backslash doubled.
QString ReadableText(const QByteArray& bytes);

// The fields a comparison names, in their order, for one record of each block.
struct DiffField {
    const char* key;
    const char* name;
};
QList<DiffField> DiffFields(ProfileBlock block);
