// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TProfile;

// The sixteen detection points as a DVBv5 channel file, one section per
// point named after it; importing the file into a profile with the same
// configuration gives the same points.
class PointsExport {
public:
    static QByteArray Text(const TProfile& profile, const QString& source = QString());
    // One line per point that would not come back as it is ("point 3: ...").
    static QStringList Notes(const TProfile& profile);
    // Writes the file whole or not at all; the error names the file and the reason.
    static std::optional<QString> Write(const QString& path, const QByteArray& text);
};
