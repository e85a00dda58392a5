// SPDX-License-Identifier: GPL-3.0-or-later
// The points import from the largest satellite table, each figure set against
// a plain operation measured in the same run: reading and listing the table
// (channel file read, every transponder mapped) against reading the file's
// bytes alone ("cat"); the built-in DVBv5 reader against libdvbv5; importing
// 16 points and writing the profile against writing the same bytes with a
// plain file write. The list-and-import is also given as a share of the 100 ms
// an installer should never wait for it.
// Run: build/<preset>/bin/bench_points [rounds]
#include "profile/pro_file.h"
#include "profile/tprofile.h"
#include "editors/transponders/channel_file.h"
#include "editors/transponders/points_import.h"
#include "editors/transponders/satellite_tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

volatile qsizetype g_sink = 0;

qint64 timeNs(const std::function<void()>& work, int iterations)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < iterations; ++i)
        work();
    return t.nsecsElapsed() / iterations;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    SatelliteTables::Satellite largest;
    qsizetype most = -1;
    for (const SatelliteTables::Satellite& s : SatelliteTables::List()) {
        const ChannelFileResult r = ReadChannelFile(s.path);
        if (r.ok && r.transponders.size() > most) {
            most = r.transponders.size();
            largest = s;
        }
    }
    if (most < 0) {
        std::fprintf(stderr, "bench_points: no satellite tables (apt-get install dtv-scan-tables)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString proPath = dir.filePath(QStringLiteral("site.pro"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.pro"));
    FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    const BandSetup band = BandSetup::FromProfile(profile);
    QList<PointsImport::Row> rows;

    const auto list = [&] {
        const ChannelFileResult r = ReadChannelFile(largest.path);
        rows = PointsImport::Rows(r.transponders, band, ModelUnknown);
        g_sink = g_sink + rows.size();
    };
    const auto listBuiltIn = [&] {
        const ChannelFileResult r = ReadChannelFileBuiltIn(largest.path);
        g_sink = g_sink + PointsImport::Rows(r.transponders, band, ModelUnknown).size();
    };
    const auto cat = [&] {
        QFile f(largest.path);
        f.open(QIODevice::ReadOnly);
        g_sink = g_sink + f.readAll().size();
    };
    list();
    FileLines written;
    const auto import = [&] {
        const PointsImport::Result r = PointsImport::Apply(profile, rows, {}, 1);
        profile.WriteToList(written, proPath);
        g_sink = g_sink + r.filled.size() + (WriteProFile(proPath, written).ok ? 1 : 0);
    };
    import();
    QByteArray bytes;
    for (const QByteArray& line : written)
        bytes += line + "\r\n";
    const auto plainWrite = [&] {
        QFile f(plainPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        g_sink = g_sink + f.write(bytes);
    };

    std::vector<double> listVsCat, ownVsLib, importVsWrite, budget;
    for (int r = 0; r < rounds; ++r) {
        const double tList = double(timeNs(list, 20));
        const double tCat = double(timeNs(cat, 20));
        const double tOwn = double(timeNs(listBuiltIn, 20));
        const double tImport = double(timeNs(import, 20));
        const double tWrite = double(timeNs(plainWrite, 20));
        listVsCat.push_back(tList / tCat);
        ownVsLib.push_back(tOwn / tList);
        importVsWrite.push_back(tImport / tWrite);
        budget.push_back((tList + tImport) / 100e6);
    }
    std::printf("largest table: %s, %lld transponders, read by %s (median of %d rounds)\n",
                qPrintable(largest.name), static_cast<long long>(most), qPrintable(ChannelFileReaderName()), rounds);
    std::printf("list the table (read + map every transponder) vs cat of its bytes: %8.1f x\n", median(listVsCat));
    std::printf("the built-in DVBv5 reader vs %s, listing:            %8.2f x\n",
                qPrintable(ChannelFileReaderName()), median(ownVsLib));
    std::printf("import 16 points + write the profile vs a plain write:          %8.1f x\n", median(importVsWrite));
    std::printf("list + import 16, share of the 100 ms budget:                   %8.4f\n", median(budget));
    return 0;
}
