// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serial_device.h"

#include <atomic>
#include <memory>

// Lets another thread stop the work on a port at once. Shared by whoever
// holds the port and whoever may stop it.
class CancelToken {
public:
    void Cancel() { m_cancelled.store(true); }
    bool Cancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled {false};
};

// A serial device that stops at a cancel: reads wait for the same bound as
// the device under it (a read time-out of multiplier + constant), but in
// short slices, and once the token is cancelled every read and write fails
// at once (LinkError::Io, "stopped"). A handshake in progress then gives up
// within one slice instead of waiting out its 32 empty reads. Until then the
// bytes and their timing are exactly the wrapped device's.
class CancellableDevice : public SerialDevice {
public:
    static constexpr int SliceMs = 10;

    CancellableDevice(std::unique_ptr<SerialDevice> inner, std::shared_ptr<const CancelToken> token);

    bool Open(const QString& path) override;
    void Close() override;
    bool IsOpen() const override;
    bool PurgeTransmit() override;
    bool PurgeReceive() override;
    bool ReadLineSettings(LineSettings* settings) override;
    bool WriteLineSettings(const LineSettings& settings) override;
    bool SetReadTimeouts(int multiplierMs, int constantMs) override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    bool ReadByte(std::uint8_t* byte, bool* got) override;
    bool Write(const QByteArray& data, qint64* written) override;

    // A port on the platform's device that this token can stop.
    static std::unique_ptr<SerialPort> MakePort(std::shared_ptr<const CancelToken> token);

private:
    bool Forward(bool ok);
    bool Stopped();

    std::unique_ptr<SerialDevice> m_inner;
    std::shared_ptr<const CancelToken> m_token;
    int m_readTimeoutMs = ReadTimeoutMultiplierMs + ReadTimeoutConstantMs;
    int m_sliceMs = SliceMs; // what the wrapped device waits per read now
};
