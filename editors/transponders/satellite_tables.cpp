// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/transponders/satellite_tables.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const char* const DefaultFolders[] = {"/usr/share/dvb/dvb-s", "/usr/local/share/dvb/dvb-s"};

} // namespace

QStringList SatelliteTables::Folders()
{
    // The folders as the system holds them: UTF-16 on Windows (the ANSI code
    // page of qgetenv would lose most names there), the locale's bytes here.
    const QString env = qEnvironmentVariable("KESTRALIN_DVB_TABLES");
    if (!env.isEmpty())
        return env.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    QStringList folders;
    for (const char* f : DefaultFolders)
        folders << QString::fromLatin1(f);
    return folders;
}

QString SatelliteTables::PositionOf(const QString& name, double* longitude)
{
    static const QRegularExpression position(QStringLiteral("(\\d{1,3}(?:\\.\\d+)?)([EW])$"));
    const QRegularExpressionMatch m = position.match(name);
    if (!m.hasMatch()) {
        if (longitude)
            *longitude = 0;
        return QString();
    }
    if (longitude) {
        const double degrees = m.captured(1).toDouble();
        *longitude = m.captured(2) == QLatin1String("W") ? -degrees : degrees;
    }
    return m.captured(1) + m.captured(2);
}

QList<SatelliteTables::Satellite> SatelliteTables::List()
{
    QList<Satellite> found;
    QStringList seen;
    for (const QString& folder : Folders()) {
        const QDir dir(folder);
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
            // An earlier folder's table of the same name wins.
            if (seen.contains(info.fileName(), Qt::CaseInsensitive))
                continue;
            seen << info.fileName();
            Satellite s;
            s.name = info.fileName();
            s.path = info.filePath();
            s.position = PositionOf(s.name, &s.longitude);
            found << s;
        }
    }
    std::sort(found.begin(), found.end(), [](const Satellite& a, const Satellite& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return found;
}

SatelliteTables::Satellite SatelliteTables::Find(const QString& name)
{
    // A name is a file's name in a folder, never a path out of it.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
        return {};
    for (const Satellite& s : List()) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    }
    return {};
}

bool SatelliteTables::Matches(const Satellite& s, const QString& search)
{
    const QString text = search.trimmed();
    if (text.isEmpty() || s.name.contains(text, Qt::CaseInsensitive))
        return true;
    if (s.position.isEmpty())
        return false;
    // A position: "13", "13E", "13.0E", "30W", "-30".
    static const QRegularExpression position(QStringLiteral("^(-?\\d{1,3}(?:[.,]\\d+)?)\\s*([EWew])?$"));
    const QRegularExpressionMatch m = position.match(text);
    if (!m.hasMatch())
        return false;
    double degrees = QString(m.captured(1)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    const QString side = m.captured(2).toUpper();
    if (side == QLatin1String("W"))
        degrees = -std::abs(degrees);
    else if (side.isEmpty() && !m.captured(1).startsWith(QLatin1Char('-')))
        return std::abs(std::abs(s.longitude) - degrees) < 0.05;
    return std::abs(s.longitude - degrees) < 0.05;
}
