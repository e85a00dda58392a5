// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serial_port.h"

#include "link/cancel_token.h"
#include "link/port_table.h"
#include "link/protocol.h"
#include "link/serial_device.h"

#include <QElapsedTimer>

SerialPort::SerialPort()
    : m_device(SerialDevice::CreatePlatform())
    , m_chooseDevice(true)
{
}

SerialPort::SerialPort(std::unique_ptr<SerialDevice> device)
    : m_device(std::move(device))
{
}

// The owner closes the port before freeing it; a port left open is closed
// here all the same, so the device is never held after its object is gone.
SerialPort::~SerialPort()
{
    ClosePort();
}

void SerialPort::Record(bool ok)
{
    m_lastStatus = ok;
    if (ok) {
        m_lastError = LinkError::None;
        m_errorDetail.clear();
    } else {
        m_lastError = m_device->Error();
        m_errorDetail = m_device->ErrorDetail();
    }
}

void SerialPort::RecordError(LinkError error, const QString& detail)
{
    m_lastStatus = false;
    m_lastError = error;
    m_errorDetail = detail;
}

void SerialPort::SelectPort(int index)
{
    ClosePort();
    m_index = index;
    m_name = index >= 0 && index < PortSlots ? PortTable::NameOf(index) : QString();
}

bool SerialPort::IsOpen() const
{
    return m_device->IsOpen();
}

bool SerialPort::OpenPort()
{
    ClosePort();
    m_devicePath = PortTable::Current().DevicePath(m_index);
    if (m_devicePath.isEmpty()) {
        RecordError(LinkError::NotMapped, QString());
        return false;
    }
    if (m_chooseDevice)
        m_device = SerialDevice::CreateFor(m_devicePath);
    m_device->SetTraceName(m_name);
    m_xonPending = false;
    if (!m_device->Open(m_devicePath)) {
        Record(false);
        return false;
    }
    // Whatever the line held from before belongs to nobody: transmit side
    // first, then receive side.
    Record(m_device->PurgeTransmit());
    Record(m_device->PurgeReceive());
    return true;
}

void SetLinkLineFormat(LineSettings& settings)
{
    settings.baudRate = LinkBaudRate;
    settings.dataBits = 8;
    settings.parity = 'N';
    settings.stopBits = 1;
    settings.ctsFlow = false;
    settings.dsrFlow = false;
}

bool SerialPort::ConfigurePort()
{
    LineSettings settings;
    if (!m_device->ReadLineSettings(&settings)) {
        Record(false);
        return false;
    }
    SetLinkLineFormat(settings);
    if (!m_device->WriteLineSettings(settings)) {
        // The next exchange fails by time-out; the callers do not look here.
        Record(false);
        return true;
    }
    Record(m_device->SetReadTimeouts(ReadTimeoutMultiplierMs, ReadTimeoutConstantMs));
    Record(m_device->SetDtr(true));
    Record(m_device->SetRts(true));
    return true;
}

void SerialPort::ClosePort()
{
    if (!m_device->IsOpen())
        return;
    m_device->SetRts(false);
    m_device->SetDtr(false);
    m_device->Close();
}

bool SerialPort::Stopped() const
{
    return m_stop && m_stop->Cancelled();
}

bool SerialPort::ReadOne(std::uint8_t* byte, bool* got)
{
    *got = false;
    if (!m_stop) {
        const bool ok = m_device->ReadByte(byte, got);
        m_bytesHeard += *got ? 1 : 0;
        return ok;
    }
    bool lineReady = false;
    bool stopReady = false;
    if (!Stopped()
        && !m_device->WaitReadable(m_stop->Handle(), ReadTimeoutMultiplierMs + ReadTimeoutConstantMs, &lineReady,
                                   &stopReady))
        return false;
    if (Stopped() || stopReady) {
        RecordError(LinkError::Io, QStringLiteral("stopped"));
        return false;
    }
    // Bytes wait: the read takes them at once. Nothing within the time-out:
    // an empty read, as the device's own would have been.
    if (!lineReady)
        return true;
    const bool ok = m_device->ReadByte(byte, got);
    m_bytesHeard += *got ? 1 : 0;
    return ok;
}

bool SerialPort::WriteLine(QByteArray& text, bool secret)
{
    if (Stopped()) {
        RecordError(LinkError::Io, QStringLiteral("stopped"));
        return false;
    }
    if (text.size() > WriteLineMaxText)
        text.truncate(WriteLineMaxText);
    const QByteArray out = text + "\r\n";
    qint64 written = 0;
    const bool ok = m_device->Write(out, &written, secret);
    m_bytesWritten = static_cast<std::uint32_t>(written);
    Record(ok);
    return ok;
}

bool SerialPort::WaitForByte(std::uint8_t awaited)
{
    if (awaited == XON && m_xonPending) {
        // Read already, after the last reply's line end.
        m_xonPending = false;
        Record(true);
        return true;
    }
    int misses = 0;
    int discarded = 0;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        std::uint8_t byte = 0;
        bool got = false;
        const bool ok = ReadOne(&byte, &got);
        m_bytesRead = got ? 1 : 0;
        if (Stopped())
            return false; // the error says "stopped"
        if (!ok || !got) {
            if (ok)
                RecordError(LinkError::Timeout, QStringLiteral("no answer from the equipment"));
            else
                Record(false);
            if (++misses >= WaitMissLimit)
                return false;
        } else if (byte == awaited) {
            Record(true);
            return true;
        } else if (awaited == ACK && byte == NAK) {
            RecordError(LinkError::Rejected, QString());
            return false;
        } else {
            ++discarded; // any other byte is passed over and is no miss
            // Text while the command is taken in: a reply come too early.
            if (awaited != XON && byte >= 0x20 && byte < 0x7F)
                ++m_textBeforeAck;
        }
        // Empty reads alone bound a silent line; these bound a line that
        // never stops sending something else. A silent line is never a flood,
        // however long its empty reads took (on a loaded machine 32 of them
        // take longer than the time bound).
        if (discarded >= WaitDiscardLimit || (discarded > 0 && clock.elapsed() >= WaitTimeLimitMs)) {
            m_flooded = true;
            RecordError(LinkError::Timeout,
                        QStringLiteral("the equipment sent %1 other bytes without the awaited one").arg(discarded));
            return false;
        }
    }
}

bool SerialPort::ReadLine(QByteArray& buffer, int len)
{
    buffer.clear();
    // Positions count per attempt: an attempt that brings nothing leaves the
    // end of the reply at its position, so characters after such a gap never
    // join the reply (a late first byte gives an empty reply). Reading goes
    // on to the line end or the limit all the same, so the rest of the line
    // does not linger before the next command.
    bool collecting = true;
    for (int attempt = 0; attempt < len; ++attempt) {
        std::uint8_t byte = 0;
        bool got = false;
        const bool ok = ReadOne(&byte, &got);
        m_bytesRead = got ? 1 : 0;
        if (Stopped())
            return false;
        Record(ok);
        if (!ok)
            return false;
        if (!got) {
            collecting = false;
            continue;
        }
        if (byte == 0 || byte == '\r' || byte == '\n')
            break;
        if (!collecting)
            continue;
        if (byte == '\t')
            byte = ' ';
        else if (byte < 0x20 || byte == 0x7F)
            byte = '.';
        buffer.append(static_cast<char>(byte));
    }
    return true;
}

bool SerialPort::SendCommand(const QByteArray& command, bool secret)
{
    m_lastStatus = false;
    m_textBeforeAck = 0;
    if (!WaitForByte(XON))
        return false;
    QByteArray line = command;
    if (!WriteLine(line, secret))
        return false;
    if (!WaitForByte(XOFF))
        return false;
    if (!WaitForByte(ACK))
        return false;
    m_lastStatus = true;
    return true;
}

bool SerialPort::Query(QByteArray& buffer, int limit)
{
    if (!SendCommand(buffer))
        return false;
    QByteArray reply;
    const bool ok = ReadLine(reply, limit);
    buffer = reply;
    return ok;
}

namespace {

bool IsHandshake(std::uint8_t byte)
{
    return byte == XON || byte == XOFF || byte == ACK || byte == NAK;
}

const char* HandshakeName(std::uint8_t byte)
{
    switch (byte) {
    case XON: return "XON";
    case XOFF: return "XOFF";
    case ACK: return "ACK";
    default: return "NAK";
    }
}

// A reply that did not come: nothing at all, or only handshake bytes (the
// equipment saying it is ready, not answering) for longer than its time.
QString NoReplyText(int handshakes, int textBefore)
{
    const QString early = textBefore > 0
                              ? QStringLiteral(" (%1 characters of text came before the ACK)").arg(textBefore)
                              : QString();
    if (handshakes == 0)
        return QStringLiteral("no reply after the ACK") + early;
    return QStringLiteral("no reply within %1 ms of the ACK, only %2 handshake bytes").arg(ReplyStartLimitMs).arg(handshakes)
           + early;
}

} // namespace

bool SerialPort::ReadReply(QByteArray& reply, int len)
{
    reply.clear();
    QElapsedTimer clock;
    clock.start();
    int handshakes = 0;  // before the first character
    bool lineEnded = false;
    bool endedByNul = false;
    for (int attempt = 0;; ++attempt) {
        if (attempt >= len) {
            if (reply.isEmpty()) {
                RecordError(LinkError::Timeout, NoReplyText(handshakes, m_textBeforeAck));
                return false;
            }
            RecordError(LinkError::Malformed,
                        QStringLiteral("the reply had no line end within %1 characters").arg(len));
            return false;
        }
        std::uint8_t byte = 0;
        bool got = false;
        const bool ok = ReadOne(&byte, &got);
        m_bytesRead = got ? 1 : 0;
        if (Stopped())
            return false;
        if (!ok) {
            Record(false);
            return false;
        }
        if (!got) {
            if (reply.isEmpty()) {
                RecordError(LinkError::Timeout, NoReplyText(handshakes, m_textBeforeAck));
                return false;
            }
            break; // silence ends a reply that has no line end
        }
        if (reply.isEmpty()) {
            // Without handshake bytes first, the read time-out itself bounds
            // the start (and this process's own pauses cannot make a reply
            // that was waiting look late).
            if (handshakes > 0 && clock.elapsed() > ReplyStartLimitMs) {
                RecordError(LinkError::Timeout, NoReplyText(handshakes, m_textBeforeAck));
                return false;
            }
            if (IsHandshake(byte)) {
                ++handshakes;
                continue;
            }
        }
        if (byte == 0 || byte == '\r' || byte == '\n') {
            if (reply.isEmpty()) {
                RecordError(LinkError::Timeout, QStringLiteral("the reply line was empty"));
                return false;
            }
            lineEnded = true;
            endedByNul = byte == 0;
            break;
        }
        if (byte == '\t')
            byte = ' ';
        if (IsHandshake(byte)) {
            RecordError(LinkError::Malformed, QStringLiteral("the handshake byte %1 came inside the reply, at character %2")
                                                  .arg(QLatin1String(HandshakeName(byte)))
                                                  .arg(reply.size() + 1));
            return false;
        }
        if (byte < 0x20 || byte >= 0x7F) {
            RecordError(LinkError::Malformed, QStringLiteral("the reply holds the byte 0x%1 at character %2")
                                                  .arg(byte, 2, 16, QLatin1Char('0'))
                                                  .arg(reply.size() + 1));
            return false;
        }
        reply.append(static_cast<char>(byte));
    }
    if (lineEnded && !ReadReplyTail()) {
        // Text after a NUL is the rest of a reply that the NUL cut.
        if (endedByNul && m_lastError == LinkError::Malformed)
            RecordError(LinkError::Malformed,
                        QStringLiteral("the reply holds the byte 0x00 at character %1").arg(reply.size() + 1));
        return false;
    }
    Record(true);
    return true;
}

bool SerialPort::ReadReplyTail()
{
    // The rest of the line end (LF after CR, a NUL), stray handshake bytes,
    // then the equipment's XON; whatever else comes is no part of an answer.
    for (int taken = 0; taken < LongQueryLimit; ++taken) {
        bool lineReady = false;
        bool stopReady = false;
        const WaitHandle stop = m_stop ? m_stop->Handle() : NoWaitHandle;
        if (!m_device->WaitReadable(stop, ReplyTailWaitMs, &lineReady, &stopReady)) {
            Record(false);
            return false;
        }
        if (stopReady || Stopped()) {
            RecordError(LinkError::Io, QStringLiteral("stopped"));
            return false;
        }
        if (!lineReady)
            return true;
        std::uint8_t byte = 0;
        bool got = false;
        if (!m_device->ReadByte(&byte, &got)) {
            Record(false);
            return false;
        }
        if (!got)
            return true;
        ++m_bytesHeard;
        if (byte == XON) {
            m_xonPending = true;
            return true;
        }
        if (byte == 0 || byte == '\r' || byte == '\n' || IsHandshake(byte))
            continue;
        RecordError(LinkError::Malformed, QStringLiteral("a second line followed the reply"));
        return false;
    }
    RecordError(LinkError::Malformed, QStringLiteral("a second line followed the reply"));
    return false;
}

void SerialPort::DropWaiting()
{
    QElapsedTimer clock;
    clock.start();
    for (int dropped = 0; dropped < WaitDiscardLimit && clock.elapsed() < WaitTimeLimitMs; ++dropped) {
        bool lineReady = false;
        bool stopReady = false;
        if (!m_device->WaitReadable(NoWaitHandle, 0, &lineReady, &stopReady) || !lineReady)
            return;
        std::uint8_t byte = 0;
        bool got = false;
        if (!m_device->ReadByte(&byte, &got) || !got)
            return;
        ++m_bytesHeard;
        if (byte == XON)
            m_xonPending = true;
    }
}

bool SerialPort::Ask(const QByteArray& command, int limit, const ReplyForm& form, QByteArray* reply, int tries)
{
    reply->clear();
    QString firstReason;
    for (int tried = 0; tried < tries; ++tried) {
        if (tried > 0) {
            firstReason = LastErrorReason();
            // A stale answer already on the line must not pass for the
            // answer to the second try.
            m_xonPending = false;
            DropWaiting();
        }
        const std::uint64_t heardBefore = m_bytesHeard;
        m_flooded = false;
        if (SendCommand(command) && ReadReply(*reply, limit)) {
            const QString problem = ReplyFormProblem(*reply, form);
            if (problem.isEmpty())
                return true;
            RecordError(LinkError::Malformed, problem);
        }
        // A line that said nothing at all, one that never stops sending
        // something else, a device that failed or a stop gains nothing from
        // a second try.
        const bool answerProblem = m_lastError == LinkError::Timeout || m_lastError == LinkError::Rejected
                                   || m_lastError == LinkError::Malformed;
        if (Stopped() || !answerProblem || m_bytesHeard == heardBefore || m_flooded)
            break;
    }
    // Both answers say what went wrong: the first is why it was tried again.
    if (!firstReason.isEmpty() && firstReason != LastErrorReason() && !Stopped()
        && (m_lastError == LinkError::Timeout || m_lastError == LinkError::Malformed))
        m_errorDetail = QStringLiteral("%1; tried again: %2").arg(firstReason, LastErrorReason());
    m_lastStatus = false;
    return false;
}

QString SerialPort::LastErrorText() const
{
    const QString where = m_devicePath.isEmpty() || m_lastError == LinkError::NotMapped
                              ? (m_name.isEmpty() ? QStringLiteral("no port selected") : m_name)
                              : QStringLiteral("%1 (%2)").arg(m_name, m_devicePath);
    return QStringLiteral("%1: %2").arg(where, LastErrorReason());
}

QString SerialPort::LastErrorReason() const
{
    // NotMapped has no device detail; the rest carry what the device recorded.
    return LinkErrorReason(m_lastError, m_lastError == LinkError::NotMapped ? QString() : m_errorDetail);
}

std::unique_ptr<SerialPort> StoppablePort(std::shared_ptr<const CancelToken> token)
{
    auto port = std::make_unique<SerialPort>();
    port->SetStopToken(std::move(token));
    return port;
}
