// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/scripted_serial_device.h"

#include <chrono>
#include <stdexcept>
#include <thread>

ScriptedSerialDevice::ScriptedSerialDevice(QList<int> script, int after)
    : m_script(std::move(script))
    , m_after(after)
    , m_record(std::make_shared<Record>())
{
    m_record->remaining = static_cast<int>(m_script.size());
}

ScriptedSerialDevice::~ScriptedSerialDevice()
{
    Close();
}

bool ScriptedSerialDevice::OpenDevice(const QString&)
{
    m_open = true;
    return Succeed();
}

void ScriptedSerialDevice::CloseDevice()
{
    m_open = false;
}

bool ScriptedSerialDevice::PurgeDevice(bool transmit)
{
    (transmit ? m_record->purgedTransmit : m_record->purgedReceive) = true;
    return Succeed();
}

bool ScriptedSerialDevice::ReadLineSettings(LineSettings* settings)
{
    *settings = m_record->settings;
    return Succeed();
}

bool ScriptedSerialDevice::WriteLineSettings(const LineSettings& settings)
{
    m_record->settings = settings;
    return Succeed();
}

bool ScriptedSerialDevice::SetReadTimeouts(int, int)
{
    return Succeed();
}

bool ScriptedSerialDevice::SetDtr(bool on)
{
    m_record->dtr = on;
    return Succeed();
}

bool ScriptedSerialDevice::SetRts(bool on)
{
    m_record->rts = on;
    return Succeed();
}

bool ScriptedSerialDevice::ReadDevice(char* data, int, int* got)
{
    *got = 0;
    ++m_record->reads;
    int step = m_after;
    if (!m_script.isEmpty()) {
        step = m_script.takeFirst();
        m_record->remaining = static_cast<int>(m_script.size());
    }
    if (step == ReadFailure)
        return Fail(LinkError::Gone, QStringLiteral("scripted read failure"));
    if (step == ReadThrows)
        throw std::runtime_error("driver failure");
    if (step == LateTimeout)
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
    if (step >= 0) {
        *data = static_cast<char>(step);
        *got = 1;
    }
    return Succeed();
}

bool ScriptedSerialDevice::WaitDevice(WaitHandle, int, bool* lineReady, bool* otherReady)
{
    // The next step is always there to read.
    *lineReady = true;
    *otherReady = false;
    return Succeed();
}

bool ScriptedSerialDevice::WriteDevice(const QByteArray& data, qint64* written)
{
    m_record->written += data;
    *written = data.size();
    return Succeed();
}

QList<int> ScriptedSerialDevice::Bytes(const QByteArray& text)
{
    QList<int> steps;
    for (char c : text)
        steps.append(static_cast<std::uint8_t>(c));
    return steps;
}
