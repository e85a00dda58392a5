#include "monitor/monitor_exchanger.h"

#include "link/serial_port.h"
#include "profile/hex.h"

#include <exception>

namespace {

// A reply line counts only when it holds text.
bool NonEmpty(const QByteArray& reply)
{
    return !reply.isEmpty() && reply.at(0) != '\0';
}

} // namespace

MonitorExchanger::MonitorExchanger(SerialPort* port, const std::atomic_bool* stop)
    : m_port(port), m_stop(stop)
{
}

std::uint16_t MonitorExchanger::RegisterValueOf(const QByteArray& reply)
{
    // A reply too short to hold the digits reads as 0.
    if (reply.size() <= RegisterDigitsAt)
        return 0;
    return HexWord(reply, RegisterDigitsAt);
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
            QByteArray buffer(RegisterCommand);
            ok = m_port->Query(buffer, ReplyLimit);
            if (ok)
                value = RegisterValueOf(buffer);
        }
    });
    emit RegisterDone(ok, value);
}

bool MonitorExchanger::StatusAnswered()
{
    if (!m_port)
        return false;
    QByteArray buffer(StatusCommand);
    return m_port->Query(buffer, ReplyLimit) && NonEmpty(buffer);
}

void MonitorExchanger::PollStatus()
{
    Guarded([this] {
        for (int query = 1; query <= 2; ++query) {
            // Closing the monitor skips the rest of the step.
            if (m_stop->load())
                break;
            emit StatusDone(query, StatusAnswered());
        }
    });
    emit StepDone();
}

void MonitorExchanger::PressKey(RemoteKey key)
{
    bool ok = false;
    Guarded([&] {
        if (m_port && !m_stop->load())
            ok = m_port->SendCommand(RemoteKeyCommand(key));
    });
    emit KeyDone(key, ok);
}
