// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor/monitor_commands.h"
#include "monitor/remote_key.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class SerialPort;

// The monitor's serial exchanges. Lives on the monitor's worker thread and is
// the only user of the port while a run lasts; every result goes back to the
// session as a queued signal. The session starts one exchange at a time.
class MonitorExchanger : public QObject {
    Q_OBJECT
public:
    // The exchanges themselves (monitor_commands.h).
    static constexpr int ReplyLimit = MonitorCommands::ReplyLimit;
    static constexpr const char* RegisterCommand = MonitorCommands::RegisterCommand;
    static constexpr const char* StatusCommand = MonitorCommands::StatusCommand;
    static constexpr int RegisterDigitsAt = MonitorCommands::RegisterDigitsAt;

    // port may be null: every exchange then fails. stop is read before each
    // query so that closing the monitor does not wait for a whole step.
    MonitorExchanger(SerialPort* port, const std::atomic_bool* stop);

    // Reads the register value from a "*?REG00" reply.
    static std::uint16_t RegisterValueOf(const QByteArray& reply) { return MonitorCommands::RegisterValueOf(reply); }

public slots:
    void QueryRegister();
    void PollStatus();
    void PressKey(RemoteKey key);

signals:
    void RegisterDone(bool ok, quint16 value);
    // query 1 or 2 of a polling step; answered: a non-empty reply came.
    void StatusDone(int query, bool answered);
    void StepDone();
    void KeyDone(RemoteKey key, bool acknowledged);
    // Something went wrong beyond a failed exchange (the exchange counts as failed).
    void Fault(const QString& what);

private:
    // Runs one exchange; an error it raises becomes a Fault.
    void Guarded(const std::function<void()>& exchange);

    SerialPort* m_port;
    const std::atomic_bool* m_stop;
};
