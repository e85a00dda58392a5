// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/cancellable_device.h"

#include <QElapsedTimer>

#include <algorithm>

CancellableDevice::CancellableDevice(std::unique_ptr<SerialDevice> inner, std::shared_ptr<const CancelToken> token)
    : m_inner(std::move(inner))
    , m_token(std::move(token))
{
}

std::unique_ptr<SerialPort> CancellableDevice::MakePort(std::shared_ptr<const CancelToken> token)
{
    return std::make_unique<SerialPort>(
        std::make_unique<CancellableDevice>(SerialDevice::CreatePlatform(), std::move(token)));
}

bool CancellableDevice::Forward(bool ok)
{
    return ok ? Succeed() : Fail(m_inner->Error(), m_inner->ErrorDetail());
}

bool CancellableDevice::Stopped()
{
    return m_token && m_token->Cancelled();
}

bool CancellableDevice::Open(const QString& path)
{
    if (Stopped())
        return Fail(LinkError::Io, QStringLiteral("stopped"));
    if (!m_inner->Open(path))
        return Forward(false);
    // The wait itself is ours, sliced; the device only ever waits one slice.
    m_readTimeoutMs = ReadTimeoutMultiplierMs + ReadTimeoutConstantMs;
    m_sliceMs = SliceMs;
    return Forward(m_inner->SetReadTimeouts(0, SliceMs));
}

void CancellableDevice::Close()
{
    m_inner->Close();
}

bool CancellableDevice::IsOpen() const
{
    return m_inner->IsOpen();
}

bool CancellableDevice::PurgeTransmit()
{
    return Forward(m_inner->PurgeTransmit());
}

bool CancellableDevice::PurgeReceive()
{
    return Forward(m_inner->PurgeReceive());
}

bool CancellableDevice::ReadLineSettings(LineSettings* settings)
{
    return Forward(m_inner->ReadLineSettings(settings));
}

bool CancellableDevice::WriteLineSettings(const LineSettings& settings)
{
    return Forward(m_inner->WriteLineSettings(settings));
}

bool CancellableDevice::SetReadTimeouts(int multiplierMs, int constantMs)
{
    // Every read asks for one byte.
    const int total = multiplierMs + constantMs;
    m_sliceMs = std::min(SliceMs, total);
    if (!m_inner->SetReadTimeouts(0, m_sliceMs))
        return Forward(false);
    m_readTimeoutMs = total;
    return Succeed();
}

bool CancellableDevice::SetDtr(bool on)
{
    return Forward(m_inner->SetDtr(on));
}

bool CancellableDevice::SetRts(bool on)
{
    return Forward(m_inner->SetRts(on));
}

bool CancellableDevice::ReadByte(std::uint8_t* byte, bool* got)
{
    *got = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (Stopped())
            return Fail(LinkError::Io, QStringLiteral("stopped"));
        // The last slice is cut to what is left, so a read never waits
        // longer than the wrapped device's own would.
        const int left = std::max(0, m_readTimeoutMs - int(clock.elapsed()));
        const int slice = std::min(SliceMs, left);
        if (slice != m_sliceMs) {
            if (!m_inner->SetReadTimeouts(0, slice))
                return Forward(false);
            m_sliceMs = slice;
        }
        if (!m_inner->ReadByte(byte, got))
            return Forward(false);
        if (*got || left <= slice)
            return Succeed();
    }
}

bool CancellableDevice::Write(const QByteArray& data, qint64* written)
{
    *written = 0;
    if (Stopped())
        return Fail(LinkError::Io, QStringLiteral("stopped"));
    return Forward(m_inner->Write(data, written));
}
