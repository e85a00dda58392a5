// SPDX-License-Identifier: GPL-3.0-or-later
// fleet send to 1, 4 and 16 wire-paced emulated meters (detection of the
// fleet included), as it runs by default (backup and read-back) and plain,
// printed as the time of N meters over the time of one, measured side by
// side in one run; and one plain send against the wire bound (every byte of
// the send at 115200 baud 8N1).
// Run: build/<preset>/bin/bench_fleet [ROUNDS]

#include "app/fleet_run.h"
#include "app/fleet_workflow.h"
#include "link/port_table.h"
#include "profile/tprofile.h"
#include "sim/emulator_fleet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr double ByteSeconds = 10.0 / 115200.0;

TProfile DefaultProfile()
{
    static FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    return profile;
}

// As fleet send runs by default (backup and read-back), or plain.
FleetSendOptions Options(bool safe)
{
    FleetSendOptions options;
    options.verify = safe;
    options.backup = safe;
    return options;
}

// One fleet send to count meters; seconds, or a negative number when a meter failed.
double FleetSend(int count, const TProfile& profile, bool safe)
{
    EmulatorOptions options;
    options.modelName = "KESTRALIN";
    options.versionText = "3.40";
    options.faults.wirePacing = true;
    EmulatorFleet fleet;
    QString error;
    if (!fleet.Start(QList<EmulatorOptions>(count, options), &error)) {
        std::fprintf(stderr, "bench_fleet: %s\n", qPrintable(error));
        return -1;
    }
    PortTable::SetCurrent(*PortTable::Parse(fleet.PortSpec(), &error));
    QTemporaryDir logs;
    QElapsedTimer clock;
    clock.start();
    FleetRun run(FleetWorkflow::Detect(AllPorts(), {}).meters, nullptr);
    if (run.Meters().size() != count || !run.Start(FleetSendJob(profile, QStringLiteral("batch.pro"), Options(safe)), logs.path(), &error))
        return -1;
    run.Wait();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    for (const FleetResult& result : run.Results()) {
        if (!result.Succeeded())
            return -1;
    }
    return seconds;
}

// Every byte a send of lines puts on the wire, both ways: the access code,
// each memory write and the restart, each with CR LF and XON, XOFF, ACK.
double WireBound(const FileLines& lines)
{
    qint64 bytes = 6 + 2 + 3 + 4 + 2 + 3; // "*58203" and "*RST"
    for (const QByteArray& line : lines) {
        const qsizetype at = line.indexOf("*E2P");
        if (at < 0)
            continue;
        qsizetype end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        bytes += (end - at) + 2 + 3;
    }
    return double(bytes) * ByteSeconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The backups of this run go to a folder of its own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const TProfile profile = DefaultProfile();
    const FileLines lines = FleetLinesFor(profile, QStringLiteral("batch.pro"), ModelKestralin);
    const int counts[] = {1, 4, 16};
    for (bool safe : {true, false}) {
        std::map<int, std::vector<double>> seconds;
        // Side by side: each round measures every fleet size once.
        for (int round = 0; round < rounds; ++round) {
            for (int count : counts) {
                const double s = FleetSend(count, profile, safe);
                if (s < 0) {
                    std::fprintf(stderr, "bench_fleet: the send to %d meters failed\n", count);
                    return 1;
                }
                seconds[count].push_back(s);
            }
        }
        const double one = Median(seconds[1]);
        std::printf("fleet send%s, wire-paced meters, median of %d rounds (detection included)\n",
                    safe ? " (backup and verify, the default)" : " --no-backup --no-verify", rounds);
        if (!safe)
            std::printf("   1 meter  / wire bound of one send: %5.2f\n", one / WireBound(lines));
        for (int count : {4, 16})
            std::printf("  %2d meters / 1 meter:              %5.2f%s\n", count, Median(seconds[count]) / one,
                        count == 16 ? "   (goal: at most 1.25)" : "");
    }
    return 0;
}
