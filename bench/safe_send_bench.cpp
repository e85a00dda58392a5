// SPDX-License-Identifier: GPL-3.0-or-later
// What verify and backup cost a Send: a whole Send against the emulator paced
// like a 115200-baud wire, plain, with read-back verify, with the backup and
// with both, side by side in one run. Prints each as a ratio to the plain
// Send and to its own wire bound (every byte of the exchange, both ways, at
// 10 bits a byte), never as a bare time.
// Run: build/<preset>/bin/bench_safe_send [rounds]

#include "app/workbench.h"
#include "link/port_table.h"
#include "sim/equipment_emulator.h"
#include "tests/recorder_frontend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double WireBytesPerSecond = 115200.0 / 10.0;

struct Variant {
    const char* name;
    bool verify;
    bool backup;
};

// The bytes of one exchange on the line, per direction: the command and its
// CR LF go to the equipment; XON, XOFF, ACK and a reply line with its CR LF
// come back. The emulator paces only what comes back (the pseudo-terminal
// takes what the program writes at once); a real line carries both.
struct WireBytes {
    qint64 toEquipment = 0;
    qint64 fromEquipment = 0;
    qint64 Both() const { return toEquipment + fromEquipment; }
};

WireBytes wireBytes(const QList<QByteArray>& commands)
{
    WireBytes bytes;
    for (const QByteArray& c : commands) {
        bytes.toEquipment += c.size() + 2;
        bytes.fromEquipment += 3;
        if (c.startsWith("*?E2P")) {
            const int count = c.mid(9, 3).toInt(nullptr, 16);
            bytes.fromEquipment += 4 + 2 * count + 2;
        } else if (c == "*?NAM" || c == "*?VER") {
            bytes.fromEquipment += 16;
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const Variant variants[] = {
        {"plain", false, false},
        {"verify", true, false},
        {"backup", false, true},
        {"verify+backup", true, true},
    };
    QTemporaryDir backups;

    EmulatorOptions options;
    options.modelName = "KESTRALIN";
    options.versionText = "3.40";
    options.faults.wirePacing = true;
    EquipmentEmulator emulator(options);
    QString error;
    if (!emulator.Start(&error)) {
        std::fprintf(stderr, "bench_safe_send: %s\n", qPrintable(error));
        return 1;
    }
    PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=") + emulator.DevicePath(), &error));
    RecorderFrontEnd ui;
    Workbench wb(ui);
    wb.FileNewExecute();
    wb.Detect();
    if (!wb.Detected()) {
        std::fprintf(stderr, "bench_safe_send: the emulated equipment was not found\n");
        return 1;
    }

    // Rounds interleave the variants, so a busy machine slows them alike.
    std::vector<std::vector<double>> seconds(std::size(variants));
    std::vector<WireBytes> bytes(std::size(variants));
    std::vector<qsizetype> commands(std::size(variants));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t v = 0; v < std::size(variants); ++v) {
            SendOptions send;
            send.verify = variants[v].verify;
            send.backup = variants[v].backup;
            send.backupFolder = backups.path();
            wb.SetSendOptions(send);
            emulator.ClearCommands();
            QElapsedTimer timer;
            timer.start();
            const bool ok = wb.SendDataExecute();
            seconds[v].push_back(timer.nsecsElapsed() / 1e9);
            if (!ok) {
                std::fprintf(stderr, "bench_safe_send: the %s Send failed\n", variants[v].name);
                return 1;
            }
            bytes[v] = wireBytes(emulator.Commands());
            commands[v] = emulator.Commands().size();
        }
    }

    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double plain = median(seconds[0]);
    std::printf("Send of a whole profile against the emulator paced at 115200 baud, median of %d rounds\n", rounds);
    std::printf("%-14s %9s %13s %19s %22s\n", "variant", "commands", "x plain Send", "x its paced bound",
                "real line: x plain Send");
    for (std::size_t v = 0; v < std::size(variants); ++v) {
        const double t = median(seconds[v]);
        const double pacedBound = double(bytes[v].fromEquipment) / WireBytesPerSecond;
        std::printf("%-14s %9lld %13.2f %19.2f %22.2f\n", variants[v].name, static_cast<long long>(commands[v]),
                    t / plain, t / pacedBound, double(bytes[v].Both()) / double(bytes[0].Both()));
    }
    std::printf("(x its paced bound: the measured time over the time the emulator's own bytes need on the wire;\n"
                " real line: the bytes both ways over those of a plain Send, the ratio a real 115200-baud line gives)\n");
    return 0;
}
