// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/equipment_reader.h"

#include "profile/file_lines.h"
#include "profile/profile_blocks.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class TProfile;

// One backup of an equipment's set-up, as its file name tells.
struct BackupEntry {
    QString path;
    QDateTime time;     // local time of the backup
    QString port;       // "COM3"
    QString model;      // "KESTRALIN+"
    int sequence = 1;   // a second backup within the same second is _2, ...
};

// The folder of the automatic backups taken before a Send overwrites the
// equipment: one .pro file each, named by date and time, port and model
// ("2026-12-24T10-15-03_COM3_KESTRALIN+.pro"). Only files named so are
// listed or ever deleted.
class BackupStore {
public:
    static constexpr int KeepPerModel = 50;   // the newest backups of a model that stay
    static constexpr int KeepDays = 30;       // and none younger than this goes

    // QStandardPaths::AppDataLocation + "/backups".
    static QString DefaultFolder();
    explicit BackupStore(const QString& folder = DefaultFolder());
    QString Folder() const { return m_folder; }

    // The file name for a backup; a model name from the equipment keeps only
    // letters, digits, "+", "." and "-" (anything else becomes "-"), so no
    // reply can put a path or a separator into the name.
    static QString FileNameFor(const QDateTime& time, const QString& port, const QString& model, int sequence = 1);
    static std::optional<BackupEntry> ParseFileName(const QString& fileName);

    // Writes the blocks of `profile` read from the equipment (the others are
    // left out, so the file never passes defaults off as the equipment's)
    // under a new name; the path, or empty with the reason in *error.
    // Then removes the backups of that model beyond the newest KeepPerModel
    // that are older than KeepDays.
    // asRead: the records as the meter gave them; each that its decoder did
    // not take, or that the profile would write back otherwise (an erased
    // record), is kept as a data line of the bytes read (AsReadLine).
    QString Save(TProfile& profile, ProfileBlocks blocks, const QString& port, const QString& model,
                 const QDateTime& now, QString* error, const QList<RecordAsRead>& asRead = {});

    // The blocks a backup file holds (a backup of a partly read equipment
    // holds only those); nothing when it cannot be read, with the reason.
    static std::optional<ProfileBlocks> BlocksIn(const QString& path, QString* error);

    // Every backup in the folder, newest first.
    QList<BackupEntry> List() const;
    // Removes what the keeping rule lets go for one model; the removed paths.
    QStringList Prune(const QString& model, const QDateTime& now) const;

    // The .pro lines of a backup: the profile's lines without the blocks
    // that were not read, the header naming what it holds.
    static FileLines BackupLines(TProfile& profile, ProfileBlocks blocks, const QString& path,
                                 const QString& port, const QString& model);

private:
    QString m_folder;
};
