// SPDX-License-Identifier: GPL-3.0-or-later
#include "transponders/points_export.h"

#include "editors/det_points_logic.h"
#include "profile/file_name.h"
#include "profile/program_info.h"
#include "profile/tprofile.h"
#include "transponders/dvbv5_text.h"
#include "transponders/transponder_point.h"

#include <QFileInfo>
#include <QSaveFile>

QByteArray PointsExport::Text(const TProfile& profile, const QString& source)
{
    const BandSetup band = BandSetup::FromProfile(profile);
    QList<Transponder> entries;
    for (int k = 0; k < PointCount; ++k)
        entries << TransponderPoint::FromPoint(profile.Point(k), band);
    QByteArray comment = QByteArray("Detection points") + (source.isEmpty() ? QByteArray() : " of " + source.toUtf8())
                         + ", written by " + ProgramName + " " + ProgramVersion;
    comment += band.CBand() ? QByteArray::number(band.oscBandC).prepend("\nC band, oscillator ").append(" MHz")
                            : QByteArray("\nKu band, oscillators ") + QByteArray::number(band.oscLow) + " / "
                                  + QByteArray::number(band.oscHigh) + " MHz";
    return Dvbv5Text::Write(entries, comment);
}

QStringList PointsExport::Notes(const TProfile& profile)
{
    const BandSetup band = BandSetup::FromProfile(profile);
    QStringList notes;
    for (int k = 0; k < PointCount; ++k) {
        const QString note = TransponderPoint::RoundTripNote(profile.Point(k), band);
        if (!note.isEmpty())
            notes << QStringLiteral("point %1: %2").arg(k + 1).arg(note);
    }
    return notes;
}

std::optional<QString> PointsExport::Write(const QString& path, const QByteArray& text)
{
    const QString shown = ShownFileName(path);
    const FileNameAccess access(path);
    if (access.Path().isEmpty())
        return QStringLiteral("Unable to write %1: %2").arg(shown, access.Error());
    const QFileInfo info(access.Path());
    if (info.isDir())
        return QStringLiteral("Unable to write %1: it is a folder").arg(shown);
    if (info.exists() && !info.isFile())
        return QStringLiteral("Unable to write %1: it is not a regular file").arg(shown);
    // The old file is replaced only once the whole new text is on disk.
    QSaveFile file(access.Path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QStringLiteral("Unable to write %1: %2").arg(shown, file.errorString());
    if (file.write(text) != text.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Unable to write %1: %2").arg(shown, why);
    }
    if (!file.commit())
        return QStringLiteral("Unable to write %1: %2").arg(shown, file.errorString());
    return std::nullopt;
}
