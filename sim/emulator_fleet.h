// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/equipment_emulator.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Several emulated meters at once, one pseudo-terminal each: what
// kestralin-sim --count, the --demo-fleet start of the programs, the fleet
// tests and the benchmarks run against.
class EmulatorFleet {
public:
    EmulatorFleet() = default;
    ~EmulatorFleet(); // stops every meter
    EmulatorFleet(const EmulatorFleet&) = delete;
    EmulatorFleet& operator=(const EmulatorFleet&) = delete;

    // Starts one meter per entry (meter 1 is options[0]). False with a
    // message naming the meter when one cannot start; the others are stopped.
    bool Start(const QList<EmulatorOptions>& options, QString* error);
    void Stop();

    int Count() const { return int(m_meters.size()); }
    EquipmentEmulator& Meter(int index) { return *m_meters[std::size_t(index)]; } // 0-based
    QStringList DevicePaths() const;
    // "COM1=<meter 1>,COM2=<meter 2>,...": meter n as COMn, starting at firstPort (1-based).
    QString PortSpec(int firstPort = 1) const;

    // Applies one "--fault" text to per-meter options: "N:key=value[,key=value...]"
    // with N the 1-based meter number and the keys
    //   nak-at=n         NAK the n-th memory write
    //   corrupt-write=n  acknowledge the n-th memory write but store it with one bit changed
    //   silent-after=n   nothing at all after the n-th command (0: silent from the start)
    //   garbage-after=n  stream non-handshake bytes after the n-th command
    //   reply-delay=ms   pause between ACK and the reply line
    //   no-line-end      replies without CR LF
    //   reply-fault=KIND the answers to memory reads bent one way (ReplyFaultNames)
    //   reply-fault-at=n only the n-th memory read bent (0: every one)
    //   reply-fault-reads=n that many reads from there (0: all)
    //   xon-flood-after=n XON without pause, no answers, after the n-th command
    //   model=NAME       the model name the meter reports
    //   version=TEXT     the version text it reports
    // False with a message naming the fault text when it does not read.
    static bool ApplyFault(const QString& text, QList<EmulatorOptions>* options, QString* error);
    // The keys ApplyFault knows, for help texts.
    static QString FaultHelp();

private:
    std::vector<std::unique_ptr<EquipmentEmulator>> m_meters;
};
