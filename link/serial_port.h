// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/link_error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class CancelToken;
class SerialDevice;
struct LineSettings;

inline constexpr std::uint8_t XON = 0x11;
inline constexpr std::uint8_t XOFF = 0x13;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;

// Line settings and time-outs of the equipment link.
inline constexpr int LinkBaudRate = 115200;
// The link's line format on settings read from a device: LinkBaudRate, 8N1,
// no hardware flow control (the rest of settings as the device had it).
void SetLinkLineFormat(LineSettings& settings);
inline constexpr int ReadTimeoutMultiplierMs = 5;   // per byte requested
inline constexpr int ReadTimeoutConstantMs = 100;   // so a single-byte read waits at most 105 ms
inline constexpr int WaitMissLimit = 32;            // empty reads before a wait gives up
inline constexpr int WriteLineMaxText = 253;        // command text; CR LF follow
// A wait also gives up when other bytes keep coming without the awaited one:
// after this many discarded bytes (what ten seconds carry at 115200 baud) or
// after this long in all (three times the longest silent wait, 32 x 105 ms).
// Equipment that behaves never gets near either bound.
inline constexpr int WaitDiscardLimit = 115200;
inline constexpr int WaitTimeLimitMs = 10000;

// One COM port of the equipment link (index 0..15), with the command
// handshake on top: wait for XON, write the line, wait for XOFF and ACK.
class SerialPort {
public:
    SerialPort();
    // A port over another byte source (tests script the equipment this way).
    explicit SerialPort(std::unique_ptr<SerialDevice> device);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void SelectPort(int index);
    QString PortName() const { return m_name; }
    int PortIndex() const { return m_index; }
    bool OpenPort();
    bool ConfigurePort();
    void ClosePort();
    bool IsOpen() const;

    // Cut to 253 characters, CR LF added; a secret line (the access code)
    // shows as "**" in the serial trace.
    bool WriteLine(QByteArray& text, bool secret = false);
    bool WaitForByte(std::uint8_t awaited);
    bool ReadLine(QByteArray& buffer, int len);

    bool SendCommand(const QByteArray& command, bool secret = false);
    bool Query(QByteArray& buffer, int limit); // the reply replaces the command

    bool LastStatus() const { return m_lastStatus; }
    LinkError LastError() const { return m_lastError; }
    QString LastErrorText() const;             // "COM3 (/dev/ttyUSB0): permission denied ..."
    QString LastErrorReason() const;           // the same without the port: "permission denied ..."
    QString DevicePath() const { return m_devicePath; } // device of the last OpenPort
    std::uint32_t BytesWritten() const { return m_bytesWritten; }
    std::uint32_t BytesRead() const { return m_bytesRead; }

    // A token that stops every wait and write of this port at once when
    // cancelled (the fleet's Stop, a probe whose port is no longer needed);
    // each then fails with LinkError::Io, "stopped". Null: none.
    void SetStopToken(std::shared_ptr<const CancelToken> token) { m_stop = std::move(token); }
    bool Stopped() const;

private:
    // One byte within the read time-out, as the device's ReadByte, but
    // waiting on the stop token too.
    bool ReadOne(std::uint8_t* byte, bool* got);
    int m_index = -1;
    QString m_name;
    bool m_lastStatus = false;
    LinkError m_lastError = LinkError::None;
    std::uint32_t m_bytesWritten = 0;
    std::uint32_t m_bytesRead = 0;
    std::unique_ptr<SerialDevice> m_device;
    bool m_chooseDevice = false; // the device is picked for the path at each open (not given by the caller)
    std::shared_ptr<const CancelToken> m_stop;
    QString m_devicePath;
    QString m_errorDetail;

    void Record(bool ok);
    void RecordError(LinkError error, const QString& detail);
};

// A port on the platform's device that token can stop.
std::unique_ptr<SerialPort> StoppablePort(std::shared_ptr<const CancelToken> token);
