// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/monitor_exchanger.h"

#include "link/serial_port.h"

#include <exception>

MonitorExchanger::MonitorExchanger(SerialPort* port, const std::atomic_bool* stop)
    : m_port(port), m_stop(stop)
{
}

void MonitorExchanger::Guarded(const std::function<void()>& exchange)
{
    // An error raised below the link (a driver layer gone wrong) must not
    // escape the worker's event loop: it ends the run and the user is told.
    try {
        exchange();
    } catch (const std::exception& e) {
        emit Fault(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        emit Fault(QStringLiteral("unknown error"));
    }
}

void MonitorExchanger::QueryRegister()
{
    bool ok = false;
    quint16 value = 0;
    // An exchange that raised an error counts as failed: ok stays false.
    Guarded([&] {
        if (m_port && !m_stop->load()) {
            std::uint16_t read = 0;
            ok = MonitorCommands::QueryRegister(*m_port, read);
            value = read;
        }
    });
    emit RegisterDone(ok, value);
}

void MonitorExchanger::PollStatus()
{
    Guarded([this] {
        for (int query = 1; query <= 2; ++query) {
            // Closing the monitor skips the rest of the step.
            if (m_stop->load())
                break;
            emit StatusDone(query, m_port && MonitorCommands::QueryStatus(*m_port));
        }
    });
    emit StepDone();
}

void MonitorExchanger::PressKey(RemoteKey key)
{
    bool ok = false;
    Guarded([&] {
        if (m_port && !m_stop->load())
            ok = MonitorCommands::PressKey(*m_port, RemoteKeyCommand(key));
    });
    emit KeyDone(key, ok);
}
