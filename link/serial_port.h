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
struct ReplyForm;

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
// after this long in all (the longest silent wait, 32 x 105 ms), so a line
// that never stops sending is bounded by the time-outs, not by its bytes.
// Equipment that behaves never gets near either bound.
inline constexpr int WaitDiscardLimit = 115200;
inline constexpr int WaitTimeLimitMs = WaitMissLimit * (ReadTimeoutMultiplierMs + ReadTimeoutConstantMs);
// A reply's first character comes within one read time-out of the ACK.
inline constexpr int ReplyStartLimitMs = ReadTimeoutMultiplierMs + ReadTimeoutConstantMs;
// After a reply's line end: how long the line is watched for more text (a
// second line) before the next exchange; the equipment's XON ends it sooner.
inline constexpr int ReplyTailWaitMs = 20;
// How often a memory read whose reply is missing, late or malformed is
// tried. Identification and the monitor's queries take one try: a port that
// does not answer properly is no equipment, and the monitor asks again on
// its next tick.
inline constexpr int QueryTries = 2;

// One COM port of the equipment link (index 0..15), with the command
// handshake on top: wait for XON, write the line, wait for XOFF and ACK.
//
// Choices where the behaviour was open:
// - Waits while other bytes keep coming. Only empty reads count towards the
//   32, so WaitForByte also gives up after WaitDiscardLimit = 115200
//   discarded bytes (ten seconds of a line that never pauses at 115200 baud;
//   reached in well under a second on USB adapters that ignore the baud
//   rate) or after WaitTimeLimitMs = 32 x 105 ms in all (the longest silent
//   wait), so a line that never stops sending (an XON flood) is bounded by
//   the time-outs, not by its bytes. Equipment that behaves sends a handful
//   of stale XONs at most; the kernel's input buffer holds 4 KiB. The error
//   text says "the equipment sent N other bytes without the awaited one".
// - A version reply without a digit records number 0 and an empty text
//   (EquipmentVersion::hasNumber false): no made-up version appears in the
//   log, and 0 is below every version limit, so the C-band notice is shown
//   for an equipment whose version is unknown.
// - A time-out in the middle of a reply ends the reply text at that
//   position; reading goes on to the line end or the limit, so the late rest
//   of the line is consumed and never joins the reply or the next exchange
//   (ReadLine, as Query uses it).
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

    // The reply line after an ACK, believed only when it is one clean line:
    // handshake bytes (XON, XOFF, ACK, NAK) before its first character and
    // after its line end are handshake; its first character comes within
    // ReplyStartLimitMs; a handshake or other control byte inside it, no
    // line end within len characters, or more text after the line end makes
    // it malformed (LinkError::Malformed, the detail says how). A reply ended
    // by one read time-out of silence instead of a line end is taken as it
    // stands. TAB arrives as a blank.
    bool ReadReply(QByteArray& reply, int len);
    // The one query every read of the equipment uses: the command, its
    // handshake and its reply, which must have `form`. With tries > 1 a
    // reply that is missing, late or malformed, or a refused command, is
    // tried again (memory reads take QueryTries); a line that stayed silent
    // throughout, one that kept sending other bytes past a wait's bound, a
    // device that failed or a stop is not. False:
    // LastErrorReason() says why ("the reply had 38 hexadecimal digits,
    // 40 were asked for").
    bool Ask(const QByteArray& command, int limit, const ReplyForm& form, QByteArray* reply, int tries = 1);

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
    // After a reply's line end: takes what follows at once up to the next
    // XON (kept for the next wait); false when text follows.
    bool ReadReplyTail();
    // Before a second try: drops what already waits on the line (the rest
    // of a wrong answer), without waiting; an XON among it is kept.
    void DropWaiting();
    int m_index = -1;
    bool m_xonPending = false;      // an XON already read that the next wait for XON takes
    std::uint64_t m_bytesHeard = 0; // every byte read since the port was made
    bool m_flooded = false;         // the last wait gave up on a line that kept sending other bytes
    int m_textBeforeAck = 0;        // printable bytes passed over between the command and its ACK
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
