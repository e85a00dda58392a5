// SPDX-License-Identifier: GPL-3.0-or-later
// Profile throughput, each figure set against a plain operation on the same
// input measured in the same run: writing the 78 .pro lines and loading them
// back against a plain copy of the same lines, and decoding one received
// point block against a plain hex decoding of the same digits.
// Run: build/<preset>/bin/bench_profile [rounds]
#include "profile/tprofile.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Keeps the baselines' results alive, so the compiler cannot drop them.
volatile qsizetype g_sink = 0;

// The bytes of a .pro list: its lines and a line end each.
qsizetype ListBytes(const FileLines& lines)
{
    qsizetype n = 0;
    for (const QByteArray& line : lines)
        n += line.size() + 1;
    return n;
}

// The baseline of the list figures: a new list holding a copy of every byte
// of every line.
void CopyLines(const FileLines& from, FileLines& to)
{
    to.clear();
    to.reserve(from.size());
    for (const QByteArray& line : from)
        to.append(QByteArray(line.constData(), line.size()));
    g_sink = g_sink + to.size();
}

qint64 TimeNs(int iterations, const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        work();
    return timer.nsecsElapsed();
}

struct Figure {
    const char* what;
    const char* against;
    int iterations;                 // per timing, so one timing lasts some milliseconds
    std::function<void()> measured;
    std::function<void()> baseline;
    std::vector<double> ratios;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 15;
    if (argc > 1) {
        rounds = QByteArray(argv[1]).toInt();
        if (rounds < 1) {
            std::fprintf(stderr, "usage: bench_profile [rounds]   (rounds >= 1, default 15)\n");
            return 2;
        }
    }

    // Writing: the default profile into 78 lines.
    FileLines written;
    TProfile writer(&written);
    writer.SetDefaults();
    writer.WriteToList(written, QStringLiteral("bench.pro"));
    if (written.size() != 78) {
        std::fprintf(stderr, "bench_profile: the profile wrote %lld lines, not 78\n", static_cast<long long>(written.size()));
        return 1;
    }
    const FileLines source = written;   // the lines the loading reads and the copies copy
    FileLines copy;

    // Loading: the same lines back into a profile.
    FileLines loaded = source;
    TProfile reader(&loaded);
    if (!reader.LoadFromList() || !reader.HasConfig()) {
        std::fprintf(stderr, "bench_profile: the written lines did not load back\n");
        return 1;
    }

    // Decoding: one point block as the equipment sends it.
    const QByteArray block = "90F9110001016C6B020054504F494E5430310001";
    FileLines none;
    TProfile decoder(&none);
    decoder.ApplyMemoryImage(PointsAddress, block);
    if (decoder.GetPointFreq(0) != 1178000u) {
        std::fprintf(stderr, "bench_profile: the point block decoded to %u, not 1178000\n", decoder.GetPointFreq(0));
        return 1;
    }

    const qsizetype listBytes = ListBytes(source);
    std::vector<Figure> figures;
    figures.push_back({"WriteToList (78 lines)", "a plain copy of the same lines", 400,
                       [&] { writer.WriteToList(written, QStringLiteral("bench.pro")); },
                       [&] { CopyLines(source, copy); }, {}});
    figures.push_back({"LoadFromList (78 lines)", "a plain copy of the same lines", 400,
                       [&] { reader.LoadFromList(); },
                       [&] { CopyLines(source, copy); }, {}});
    figures.push_back({"ApplyMemoryImage (one 20-byte point block)", "QByteArray::fromHex of the same 40 digits", 100000,
                       [&] { decoder.ApplyMemoryImage(PointsAddress, block); },
                       [&] { g_sink = g_sink + QByteArray::fromHex(block).size(); }, {}});

    for (Figure& f : figures) {
        // Warm both up once before the rounds.
        TimeNs(f.iterations / 10 + 1, f.measured);
        TimeNs(f.iterations / 10 + 1, f.baseline);
    }
    // Each round times an operation and its baseline back to back, so both
    // see the same state of the machine; the figure is the median ratio.
    for (int r = 0; r < rounds; ++r) {
        for (Figure& f : figures) {
            const qint64 measured = TimeNs(f.iterations, f.measured);
            const qint64 baseline = TimeNs(f.iterations, f.baseline);
            f.ratios.push_back(double(measured) / double(std::max<qint64>(baseline, 1)));
        }
    }

    std::printf("Ratio of each operation's time to a baseline on the same input, median of %d rounds"
                " (the lines: %lld bytes):\n", rounds, static_cast<long long>(listBytes));
    for (Figure& f : figures) {
        std::sort(f.ratios.begin(), f.ratios.end());
        std::printf("  %-44s %7.1f x %s  (rounds %.1f..%.1f)\n", f.what, f.ratios[f.ratios.size() / 2], f.against,
                    f.ratios.front(), f.ratios.back());
    }
    return 0;
}
