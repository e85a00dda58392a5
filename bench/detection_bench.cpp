// SPDX-License-Identifier: GPL-3.0-or-later
// Detection with the meter on COM16 behind 15 ports that exist but never
// answer, port by port and with fast detection (every port at once), with and
// without COM16 remembered as the last-found port; and the meter on its
// last-found port COM1 with the 15 silent ports above it. Printed as ratios
// measured side by side: fast over sequential, and each over one silent
// wait (32 empty reads of 105 ms, 3.36 s).
// Run: build/<preset>/bin/bench_detection

#include "app/workbench.h"
#include "link/port_table.h"
#include "sim/emulator_fleet.h"
#include "tests/recorder_frontend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double SilentWait = 32 * 0.105;

// Detection on the table; seconds, or negative when the meter was not found where it is.
double Detect(bool fast, const QString& lastPort, int meterPort)
{
    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    settings.setValue(QLatin1String(Workbench::LastPortSettingsKey), lastPort);
    settings.sync();
    RecorderFrontEnd ui;
    Workbench wb(ui);
    wb.SetFastDetection(fast);
    QElapsedTimer clock;
    clock.start();
    wb.Detect();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    return wb.Detected() && wb.DetectedPortIndex() == meterPort ? seconds : -1;
}

// The meter on meterPort (0-based), the other 15 ports silent lines.
bool Layout(EmulatorFleet& fleet, int meterPort)
{
    QList<EmulatorOptions> options(16);
    for (int port = 0; port < 16; ++port) {
        if (port != meterPort)
            options[port].faults.silentAfter = 0;
    }
    QString error;
    if (!fleet.Start(options, &error)) {
        std::fprintf(stderr, "bench_detection: %s\n", qPrintable(error));
        return false;
    }
    PortTable::SetCurrent(*PortTable::Parse(fleet.PortSpec(), &error));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The settings of this run only: the last-found port is written.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestralin"));
    QCoreApplication::setApplicationName(QStringLiteral("kestralin"));

    EmulatorFleet behind;
    if (!Layout(behind, 15))
        return 1;
    std::printf("meter on COM16 behind 15 silent ports\n");
    std::fflush(stdout);
    const double sequential = Detect(false, QString(), 15);
    const double fast = Detect(true, QString(), 15);
    const double remembered = Detect(true, QStringLiteral("COM16"), 15);
    behind.Stop();
    if (sequential < 0 || fast < 0 || remembered < 0) {
        std::fprintf(stderr, "bench_detection: the meter was not found on COM16\n");
        return 1;
    }
    std::printf("  sequential / one silent wait:               %6.2f\n", sequential / SilentWait);
    std::printf("  fast / one silent wait:                     %6.2f   (goal: 3.6 s, %4.2f)\n", fast / SilentWait, 3.6 / SilentWait);
    std::printf("  fast / sequential:                          %6.3f\n", fast / sequential);
    std::printf("  fast, COM16 found last time / silent wait:  %6.2f   (the 15 lower ports still conclude first)\n",
                remembered / SilentWait);

    EmulatorFleet first;
    if (!Layout(first, 0))
        return 1;
    // A few milliseconds each, decided mostly by when the meter's next XON
    // comes (every 50 ms while idle): the median of several, side by side.
    std::vector<double> sequentialRuns, fastRuns;
    for (int round = 0; round < 9; ++round) {
        sequentialRuns.push_back(Detect(false, QStringLiteral("COM1"), 0));
        fastRuns.push_back(Detect(true, QStringLiteral("COM1"), 0));
        if (sequentialRuns.back() < 0 || fastRuns.back() < 0) {
            std::fprintf(stderr, "bench_detection: the meter was not found on COM1\n");
            return 1;
        }
    }
    std::sort(sequentialRuns.begin(), sequentialRuns.end());
    std::sort(fastRuns.begin(), fastRuns.end());
    const double sequentialFirst = sequentialRuns[sequentialRuns.size() / 2];
    const double fastFirst = fastRuns[fastRuns.size() / 2];
    std::printf("meter on its last-found port COM1, 15 silent ports above (median of 9)\n");
    std::printf("  fast / one silent wait:                     %6.3f   (goal: 0.1 s, %5.3f)\n", fastFirst / SilentWait, 0.1 / SilentWait);
    std::printf("  fast / sequential:                          %6.2f\n", fastFirst / sequentialFirst);
    return 0;
}
