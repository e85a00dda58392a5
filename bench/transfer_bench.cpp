// SPDX-License-Identifier: GPL-3.0-or-later
// A whole Send and a whole Receive against the emulator on a pseudo-terminal,
// with the emulator answering at once and again paced like a 115200-baud wire.
// Each figure is the measured time over the wire bound of the bytes that run
// exchanged: every byte in both directions at 11520 bytes/s (115200 baud, 8N1,
// ten bits a byte). Near 1 the program keeps up with the wire; below 1 the
// pseudo-terminal carried some bytes faster than a wire could.
// Run: build/<preset>/bin/bench_transfer [rounds]
#include "app/workbench.h"
#include "link/port_table.h"
#include "sim/equipment_emulator.h"
#include "tests/recorder_frontend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double WireBytesPerSecond = 115200.0 / 10.0;

// Bytes on the wire for one command the emulator acted on. The PC writes the
// command and CR LF; the equipment sends the XON the PC waited for, XOFF,
// the verdict (ACK or NAK) and, for a query, its reply line and CR LF. The
// replies are the emulator's (see equipment_emulator.h); -1 for a command
// this table does not know, so a change there cannot pass unnoticed.
struct WireCount {
    qint64 fromPc = 0;
    qint64 fromEquipment = 0;
    qint64 Total() const { return fromPc + fromEquipment; }
};

qint64 ReplyBytes(const QByteArray& command, const EmulatorOptions& options)
{
    if (command == "*?NAM")
        return 5 + options.modelName.size() + 2;
    if (command == "*?VER")
        return 5 + options.versionText.size() + 2;
    if (command == "*?STT")
        return 12 + 2;
    if (command.startsWith("*?REG"))
        return 7 + 2;
    if (command.startsWith("*?E2P") && command.size() == 12) {
        bool ok = false;
        const int count = command.mid(9, 3).toInt(&ok, 16);
        return ok ? 4 + 2 * count + 2 : -1;
    }
    if (command.startsWith("*E2P") || command == "*58203" || command == "*RST" || command.startsWith("*KF"))
        return 0;
    return -1;
}

bool CountWire(const QList<QByteArray>& commands, const EmulatorOptions& options, WireCount* count)
{
    *count = {};
    for (const QByteArray& command : commands) {
        const qint64 reply = ReplyBytes(command, options);
        if (reply < 0) {
            std::fprintf(stderr, "bench_transfer: no byte count for the command \"%s\"\n", command.constData());
            return false;
        }
        count->fromPc += command.size() + 2;
        count->fromEquipment += 3 + reply;
    }
    return true;
}

struct Sample {
    double ratio = 0;   // measured time over the wire bound
    WireCount bytes;
    int commands = 0;
};

enum class Workflow { Send, Receive };

// One fresh emulator and workbench: detect (not timed), then the timed
// workflow; the emulator's command log covers exactly the timed part.
bool RunOnce(Workflow workflow, bool paced, Sample* sample)
{
    EmulatorOptions options;
    options.modelName = "KESTRALIN";
    options.versionText = "3.40";
    options.faults.wirePacing = paced;
    EquipmentEmulator emulator(options);
    QString error;
    if (!emulator.Start(&error)) {
        std::fprintf(stderr, "bench_transfer: %s\n", qPrintable(error));
        return false;
    }
    QString parseError;
    const auto table = PortTable::Parse(QStringLiteral("COM1=") + emulator.DevicePath(), &parseError);
    if (!table) {
        std::fprintf(stderr, "bench_transfer: %s\n", qPrintable(parseError));
        return false;
    }
    PortTable::SetCurrent(*table);

    RecorderFrontEnd ui;
    Workbench wb(ui);
    if (workflow == Workflow::Send)
        wb.FileNewExecute();
    wb.Detect();
    if (!wb.Detected()) {
        std::fprintf(stderr, "bench_transfer: the emulator on %s was not detected\n", qPrintable(emulator.DevicePath()));
        return false;
    }
    emulator.ClearCommands();

    QElapsedTimer timer;
    timer.start();
    const bool ok = workflow == Workflow::Send ? wb.SendDataExecute() : wb.ReceiveDataExecute();
    const qint64 elapsedNs = timer.nsecsElapsed();
    if (!ok) {
        std::fprintf(stderr, "bench_transfer: the %s failed\n", workflow == Workflow::Send ? "send" : "receive");
        return false;
    }
    const QList<QByteArray> commands = emulator.Commands();
    if (!CountWire(commands, options, &sample->bytes) || sample->bytes.Total() == 0)
        return false;
    sample->commands = int(commands.size());
    const double boundNs = double(sample->bytes.Total()) / WireBytesPerSecond * 1e9;
    sample->ratio = double(elapsedNs) / boundNs;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    if (argc > 1) {
        rounds = QByteArray(argv[1]).toInt();
        if (rounds < 1) {
            std::fprintf(stderr, "usage: bench_transfer [rounds]   (rounds >= 1, default 5)\n");
            return 2;
        }
    }

    struct Figure {
        const char* what;
        Workflow workflow;
        bool paced;
        std::vector<Sample> samples;
    };
    std::vector<Figure> figures = {
        {"Send, emulator answering at once", Workflow::Send, false, {}},
        {"Send, emulator paced at 115200 baud", Workflow::Send, true, {}},
        {"Receive, emulator answering at once", Workflow::Receive, false, {}},
        {"Receive, emulator paced at 115200 baud", Workflow::Receive, true, {}},
    };
    // Rounds interleave the figures, so a busy moment of the machine falls on
    // all of them alike rather than on one.
    for (int r = 0; r < rounds; ++r) {
        for (Figure& f : figures) {
            Sample s;
            if (!RunOnce(f.workflow, f.paced, &s))
                return 1;
            f.samples.push_back(s);
        }
    }

    std::printf("Ratio of measured time to the wire bound (bytes both ways at 11520 bytes/s), median of %d runs:\n",
                rounds);
    for (Figure& f : figures) {
        std::sort(f.samples.begin(), f.samples.end(), [](const Sample& a, const Sample& b) { return a.ratio < b.ratio; });
        const Sample& median = f.samples[f.samples.size() / 2];
        std::printf("  %-40s %6.2f x wire bound  (%d commands, %lld bytes to the equipment + %lld from it; runs %.2f..%.2f)\n",
                    f.what, median.ratio, median.commands, static_cast<long long>(median.bytes.fromPc),
                    static_cast<long long>(median.bytes.fromEquipment), f.samples.front().ratio, f.samples.back().ratio);
    }
    return 0;
}
