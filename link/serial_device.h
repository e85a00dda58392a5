#pragma once

#include "link/serial_port.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// The line settings SerialPort changes; everything else stays as the device
// reported it.
struct LineSettings {
    int baudRate = 0;
    int dataBits = 0;
    char parity = 'N';       // 'N', 'E', 'O'
    int stopBits = 1;
    bool ctsFlow = false;    // output held while CTS is low
    bool dsrFlow = false;    // output held while DSR is low
};

// The serial line under a SerialPort: one platform file implements it
// (serial_device_posix.cpp, serial_device_win.cpp), tests may put a scripted
// byte source in its place. Every call returns success and, on failure,
// records one typed error with the system's detail.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens an existing device for reading and writing, exclusively.
    virtual bool Open(const QString& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual bool PurgeTransmit() = 0;
    virtual bool PurgeReceive() = 0;

    // Reads the device's current settings into the device's own record.
    virtual bool ReadLineSettings(LineSettings* settings) = 0;
    // Writes the record back with these settings applied, input and output
    // raw: no flow control of any kind, no echo, no line editing, no
    // character translation, so every byte reaches the program as sent.
    virtual bool WriteLineSettings(const LineSettings& settings) = 0;
    // A read of n bytes waits at most multiplierMs * n + constantMs.
    virtual bool SetReadTimeouts(int multiplierMs, int constantMs) = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;

    // One byte within the read time-out. True with *got false on a time-out;
    // false when the read itself failed (the device has gone, for example).
    virtual bool ReadByte(std::uint8_t* byte, bool* got) = 0;
    // All of data in one request; *written receives the count the system reported.
    virtual bool Write(const QByteArray& data, qint64* written) = 0;

    LinkError Error() const { return m_error; }
    QString ErrorDetail() const { return m_errorDetail; }

    // The device of this platform.
    static std::unique_ptr<SerialDevice> CreatePlatform();

protected:
    bool Fail(LinkError error, const QString& detail);
    bool Succeed();

private:
    LinkError m_error = LinkError::None;
    QString m_errorDetail;
};
