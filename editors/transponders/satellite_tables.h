// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The satellites of the system's transponder tables (Debian's dtv-scan-tables:
// /usr/share/dvb/dvb-s/Hotbird-13.0E and so on). KESTRALIN_DVB_TABLES, a list
// of folders separated as PATH is, replaces the folders searched.
class SatelliteTables {
public:
    struct Satellite {
        QString name;         // the file's name, "Hotbird-13.0E"
        QString path;
        QString position;     // "13.0E", empty when the name gives none
        double longitude = 0; // east positive, west negative; 0 when unknown
    };

    static QStringList Folders();
    // Every satellite found, sorted by name (case-insensitive).
    static QList<Satellite> List();
    // The satellite of that name (case-insensitive), or nullopt-like empty path.
    static Satellite Find(const QString& name);
    // "13.0E" out of "Hotbird-13.0E"; empty when the name has no position.
    static QString PositionOf(const QString& name, double* longitude = nullptr);
    // Whether a search text fits a satellite: part of its name, or its position
    // ("13E", "13.0E", "13", "-30" for 30.0W).
    static bool Matches(const Satellite& s, const QString& search);
};
