// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/transponders/points_export.h"

#include "editors/det_points_logic.h"
#include "base/file_name.h"
#include "base/whole_file.h"
#include "base/program_info.h"
#include "profile/tprofile.h"
#include "editors/transponders/dvbv5_text.h"
#include "editors/transponders/transponder_point.h"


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
    if (const std::optional<QString> why = WriteWholeFile(path, text))
        return QStringLiteral("Unable to write %1: %2").arg(ShownFileName(path), *why);
    return std::nullopt;
}
