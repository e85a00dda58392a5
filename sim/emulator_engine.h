// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/emulator_commands.h"
#include "sim/emulator_transport.h"
#include "sim/equipment_emulator.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The line (EmulatorTransport) and the serving thread behind EquipmentEmulator.
class EmulatorEngine {
public:
    explicit EmulatorEngine(const EmulatorOptions& options);
    ~EmulatorEngine();

    bool Start(QString* error);
    void Stop();
    bool IsRunning() const { return m_running.load(); }
    QString DevicePath() const { return m_devicePath; }

    QByteArray Memory() const;
    void SetMemory(const QByteArray& memory);
    QList<QByteArray> Commands() const;
    void ClearCommands();
    bool WaitForCommands(int count, int timeoutMs) const;
    void SetFaults(const EmulatorFaults& faults);
    EmulatorFaults Faults() const;
    EmulatorOptions Options() const;

private:
    using Clock = std::chrono::steady_clock;

    void Serve();
    void HandleLine(const CommandLine& line);
    // What the equipment does with one command: false for NAK; *reply
    // receives a reply line (without its end) for queries.
    bool Execute(const QByteArray& command, bool* hasReply, QByteArray* reply);
    // Blocking output (false when stopping or the line is gone); paced at
    // the wire's speed when the fault asks for it.
    bool Send(const QByteArray& bytes);
    bool SendPaced(const QByteArray& bytes);
    bool WaitWritable(int timeoutMs);
    void SendIdleXon();
    void StreamGarbage();
    void StreamXons();
    void SleepMs(int ms);

    EmulatorOptions m_options;       // guarded by m_mutex (faults change at run time)
    QByteArray m_memory;             // guarded by m_mutex
    QList<QByteArray> m_commands;    // guarded by m_mutex
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_commandArrived;

    std::unique_ptr<EmulatorTransport> m_transport;
    QString m_devicePath;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_running {false};

    // Serving thread only.
    CommandLineReader m_reader;
    int m_commandCount = 0;
    int m_writeCount = 0;
    int m_readCount = 0;             // "*?E2P" memory reads of the run
    Clock::time_point m_nextXon;
    Clock::time_point m_pacedUntil;
    Clock::time_point m_rxUntil;     // when the program's bytes read so far would have arrived
    std::uint32_t m_garbageSeed = 0x2545F491u;
};
