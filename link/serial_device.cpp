// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serial_device.h"

#include "link/loopback_line.h"
#include "link/serial_trace.h"

#include <algorithm>
#include <cstring>

SerialDevice::SerialDevice() = default;

std::unique_ptr<SerialDevice> SerialDevice::CreateFor(const QString& path)
{
    return LoopbackLine::IsLoopbackPath(path) ? CreateLoopback() : CreatePlatform();
}
SerialDevice::~SerialDevice() = default;

bool SerialDevice::Fail(LinkError error, const QString& detail, SystemErrorCode code)
{
    m_error = error;
    m_errorDetail = detail;
    m_systemCode = code;
    return false;
}

bool SerialDevice::FailSystem(SystemErrorCode code, bool opening)
{
    return Fail(MapSystemError(code, opening), SystemErrorText(code), code);
}

bool SerialDevice::Succeed()
{
    m_error = LinkError::None;
    m_errorDetail.clear();
    m_systemCode = 0;
    return true;
}

namespace {

QString TraceLabel(const QString& name, const QString& path)
{
    return name.isEmpty() ? path : name;
}

} // namespace

void SerialDevice::TraceFailure()
{
    if (SerialTrace::Running())
        SerialTrace::Event(TraceLabel(m_traceName, m_path), LinkErrorReason(m_error, m_errorDetail));
}

bool SerialDevice::Open(const QString& path)
{
    Close();
    m_readAt = m_readEnd = 0;
    m_path = path;
    const bool ok = OpenDevice(path);
    if (SerialTrace::Running())
        SerialTrace::Event(TraceLabel(m_traceName, path),
                           ok ? QStringLiteral("open %1").arg(path)
                              : QStringLiteral("open %1 failed: %2").arg(path, LinkErrorReason(m_error, m_errorDetail)));
    return ok;
}

void SerialDevice::Close()
{
    if (!IsOpen())
        return;
    CloseDevice();
    m_readAt = m_readEnd = 0;
    if (SerialTrace::Running())
        SerialTrace::Event(TraceLabel(m_traceName, m_path), QStringLiteral("closed"));
}

bool SerialDevice::PurgeTransmit()
{
    return PurgeDevice(true);
}

bool SerialDevice::PurgeReceive()
{
    // Bytes already read ahead are as old as the ones the driver holds.
    m_readAt = m_readEnd = 0;
    return PurgeDevice(false);
}

bool SerialDevice::FillReadAhead()
{
    int got = 0;
    if (!ReadDevice(m_readAhead, ReadAheadBytes, &got)) {
        TraceFailure();
        return false;
    }
    if (got > 0 && SerialTrace::Running())
        SerialTrace::Bytes(TraceLabel(m_traceName, m_path), SerialTrace::Direction::In, m_readAhead, got, false);
    m_readAt = 0;
    m_readEnd = got;
    return true;
}

bool SerialDevice::ReadByte(std::uint8_t* byte, bool* got)
{
    *got = false;
    if (m_readAt == m_readEnd && !FillReadAhead())
        return false;
    if (m_readAt < m_readEnd) {
        *byte = static_cast<std::uint8_t>(m_readAhead[m_readAt++]);
        *got = true;
    }
    return Succeed();
}

bool SerialDevice::Read(char* data, int max, int* got)
{
    *got = 0;
    if (max <= 0)
        return Succeed();
    if (m_readAt < m_readEnd) {
        const int n = std::min(max, m_readEnd - m_readAt);
        std::memcpy(data, m_readAhead + m_readAt, static_cast<size_t>(n));
        m_readAt += n;
        *got = n;
        return Succeed();
    }
    if (!ReadDevice(data, max, got)) {
        TraceFailure();
        return false;
    }
    if (*got > 0 && SerialTrace::Running())
        SerialTrace::Bytes(TraceLabel(m_traceName, m_path), SerialTrace::Direction::In, data, *got, false);
    return true;
}

bool SerialDevice::WaitReadable(WaitHandle other, int timeoutMs, bool* lineReady, bool* otherReady)
{
    *lineReady = false;
    *otherReady = false;
    if (m_readAt < m_readEnd) {
        *lineReady = true;
        return Succeed();
    }
    return WaitDevice(other, timeoutMs, lineReady, otherReady);
}

bool SerialDevice::Write(const QByteArray& data, qint64* written, bool secret)
{
    if (secret) {
        // Its echo, should the line send it back, is as secret as the line.
        QByteArray text = data;
        while (text.endsWith('\r') || text.endsWith('\n'))
            text.chop(1);
        SerialTrace::AddEchoedSecret(text);
    }
    const bool ok = WriteDevice(data, written);
    if (SerialTrace::Running()) {
        if (*written > 0)
            SerialTrace::Bytes(TraceLabel(m_traceName, m_path), SerialTrace::Direction::Out, data.constData(),
                               static_cast<int>(*written), secret);
        if (!ok)
            TraceFailure();
    }
    return ok;
}
