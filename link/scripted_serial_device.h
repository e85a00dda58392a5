// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serial_device.h"

#include <QByteArray>
#include <QList>

#include <memory>

// A byte source for SerialPort that plays a script instead of a line: each
// read takes the next step at once (a byte, a time-out or a failed read), so
// the rules about time-outs run without waiting for them, and a read can
// raise an error as a broken driver layer might. What the port writes is
// kept for inspection.
class ScriptedSerialDevice final : public SerialDevice {
public:
    static constexpr int Timeout = -1;     // a read that brings no byte
    static constexpr int ReadFailure = -2; // a read that fails (device gone)
    static constexpr int ReadThrows = -3;  // a read that raises std::runtime_error("driver failure")
    static constexpr int LateTimeout = -4; // a read that brings no byte after a real 110 ms (a loaded machine)

    // When the script is used up every read gives `after` (a step value,
    // Timeout by default), or the byte it names, repeated.
    explicit ScriptedSerialDevice(QList<int> script = {}, int after = Timeout);
    ~ScriptedSerialDevice() override;

    // Shared view of what happened, kept after the device moved into a port.
    struct Record {
        QByteArray written;
        int reads = 0;
        int remaining = 0;   // steps of the script not yet read
        bool purgedTransmit = false;
        bool purgedReceive = false;
        bool dtr = false;
        bool rts = false;
        LineSettings settings;
    };
    std::shared_ptr<const Record> Log() const { return m_record; }

    bool IsOpen() const override { return m_open; }
    bool ReadLineSettings(LineSettings* settings) override;
    bool WriteLineSettings(const LineSettings& settings) override;
    bool SetReadTimeouts(int multiplierMs, int constantMs) override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;

    // Script helpers: the bytes of a text, one step each.
    static QList<int> Bytes(const QByteArray& text);

protected:
    bool OpenDevice(const QString& path) override;
    void CloseDevice() override;
    bool PurgeDevice(bool transmit) override;
    // One step per read: a byte, a time-out or a failure.
    bool ReadDevice(char* data, int max, int* got) override;
    bool WaitDevice(WaitHandle other, int timeoutMs, bool* lineReady, bool* otherReady) override;
    bool WriteDevice(const QByteArray& data, qint64* written) override;

private:
    QList<int> m_script;
    int m_after;
    bool m_open = false;
    std::shared_ptr<Record> m_record;
};
