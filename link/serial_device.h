// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/link_error.h"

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

// Something to wait on besides the line: a descriptor on POSIX, an event
// handle on Windows (the terminal's console input).
using WaitHandle = std::intptr_t;
// Nothing else to wait on.
#ifdef _WIN32
inline constexpr WaitHandle NoWaitHandle = 0;
#else
inline constexpr WaitHandle NoWaitHandle = -1;
#endif
// Whether the handle is signalled now (never waits); false for NoWaitHandle.
bool WaitHandleSignalled(WaitHandle handle);

// The serial line under a SerialPort and the terminal: one platform file
// implements it (serial_device_posix.cpp, serial_device_win.cpp), tests may
// put a scripted byte source in its place. Every call returns success and, on
// failure, records one typed error with the system's code and detail.
//
// Reads take what is waiting on the line in one system call; ReadByte hands
// it out byte by byte from a small read-ahead, so the protocol's per-byte
// time-outs see exactly what they saw with single-byte reads. A purge of the
// receive side empties the read-ahead too. Every byte read and written goes
// to the serial trace while one runs.
class SerialDevice {
public:
    // What one fill of the read-ahead takes at most; a protocol reply is shorter.
    static constexpr int ReadAheadBytes = 256;
    // What the terminal takes per read.
    static constexpr int StreamReadBytes = 4096;

    SerialDevice();
    virtual ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens an existing device for reading and writing, exclusively, and
    // holds the system's lock file for it while open.
    bool Open(const QString& path);
    void Close();
    virtual bool IsOpen() const = 0;

    bool PurgeTransmit();
    bool PurgeReceive(); // the device's input and the read-ahead

    // Reads the device's current settings into the device's own record.
    virtual bool ReadLineSettings(LineSettings* settings) = 0;
    // Writes the record back with these settings applied, input and output
    // raw: no flow control of any kind, no echo, no line editing, no
    // character translation, so every byte reaches the program as sent.
    virtual bool WriteLineSettings(const LineSettings& settings) = 0;
    // A read of one byte waits at most multiplierMs + constantMs; all zero
    // (the terminal): a read takes what is waiting and never waits.
    virtual bool SetReadTimeouts(int multiplierMs, int constantMs) = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;

    // One byte within the read time-out. True with *got false on a time-out;
    // false when the read itself failed (the device has gone, for example).
    bool ReadByte(std::uint8_t* byte, bool* got);
    // Up to max bytes of what is waiting; with nothing waiting, as long as
    // ReadByte would wait for the first. *got 0 on a time-out.
    bool Read(char* data, int max, int* got);
    // Waits until bytes wait on the line or `other` is signalled, at most
    // timeoutMs (<0: no limit). *lineReady, *otherReady tell which.
    bool WaitReadable(WaitHandle other, int timeoutMs, bool* lineReady, bool* otherReady);
    // All of data in one request; *written receives the count the system
    // reported. A secret write (the access code) shows as "**" in the trace.
    bool Write(const QByteArray& data, qint64* written, bool secret = false);

    // The port name the trace shows for this line ("COM3").
    void SetTraceName(const QString& name) { m_traceName = name; }

    LinkError Error() const { return m_error; }
    QString ErrorDetail() const { return m_errorDetail; }
    // The system's own code of the last failure (errno, GetLastError()).
    SystemErrorCode SystemCode() const { return m_systemCode; }

    // The device of this platform.
    static std::unique_ptr<SerialDevice> CreatePlatform();
    // An in-process line (LoopbackLine, loopback_serial_device.cpp).
    static std::unique_ptr<SerialDevice> CreateLoopback();
    // The device that opens `path`: a loopback line's or the platform's.
    static std::unique_ptr<SerialDevice> CreateFor(const QString& path);

protected:
    virtual bool OpenDevice(const QString& path) = 0;
    virtual void CloseDevice() = 0;
    virtual bool PurgeDevice(bool transmit) = 0;
    // What is waiting, up to max; with nothing waiting, waits the read
    // time-out for the first byte.
    virtual bool ReadDevice(char* data, int max, int* got) = 0;
    virtual bool WaitDevice(WaitHandle other, int timeoutMs, bool* lineReady, bool* otherReady) = 0;
    virtual bool WriteDevice(const QByteArray& data, qint64* written) = 0;

    bool Fail(LinkError error, const QString& detail, SystemErrorCode code = 0);
    bool FailSystem(SystemErrorCode code, bool opening);
    bool Succeed();

private:
    bool FillReadAhead();
    void TraceFailure();

    LinkError m_error = LinkError::None;
    QString m_errorDetail;
    SystemErrorCode m_systemCode = 0;
    QString m_traceName;
    QString m_path;
    char m_readAhead[ReadAheadBytes];
    int m_readAt = 0;
    int m_readEnd = 0;
};
