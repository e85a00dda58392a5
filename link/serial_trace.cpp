// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serial_trace.h"

#include <QDateTime>
#include <QFile>
#include <QList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace {

struct Burst {
    QString port;
    SerialTrace::Direction direction = SerialTrace::Direction::Out;
    std::int64_t startUs = 0; // microseconds since the epoch
    std::int64_t lastUs = 0;
    QByteArray bytes;
    QByteArray mask; // '*' where a byte is secret
    bool pending = false;
};

struct TraceState {
    std::mutex mutex;
    std::atomic<bool> running {false};
    QFile file;
    QString path;
    bool failed = false;
    QByteArray header; // written before the first line
    Burst burst;
    std::function<void(const QString&)> failureHandler;
    QList<QByteArray> typedSecrets;
    // The texts of secret lines written (the access code), so that a line
    // that echoes them shows them masked on the way in too.
    QList<QByteArray> lineSecrets;
    // Outgoing bytes that may be the start of a typed secret, not yet shown.
    QString heldPort;
    QByteArray held;
    std::int64_t heldUs = 0;
};

TraceState& State()
{
    static TraceState state;
    return state;
}

std::int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t TimeOfDayUs(std::int64_t epochUs)
{
    // The local time of day, as the system's time zone has it.
    const QTime local = QDateTime::fromSecsSinceEpoch(epochUs / 1'000'000).time();
    return ((local.hour() * 60LL + local.minute()) * 60LL + local.second()) * 1'000'000LL + epochUs % 1'000'000;
}

QByteArray Stamp(std::int64_t timeOfDayUs)
{
    char text[32];
    const std::int64_t s = timeOfDayUs / 1'000'000;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06d", int(s / 3600), int(s / 60 % 60), int(s % 60),
                  int(timeOfDayUs % 1'000'000));
    return QByteArray(text);
}

// Writes under the lock; on failure the trace stops and the reason is returned.
QString WriteLocked(TraceState& st, const QByteArray& text)
{
    if (st.failed || !st.file.isOpen())
        return QString();
    const QByteArray out = st.header + text;
    st.header.clear();
    if (st.file.write(out) == out.size() && st.file.flush())
        return QString();
    st.failed = true;
    st.running = false;
    const QString reason = st.file.errorString();
    st.file.close();
    return QStringLiteral("Serial trace \"%1\" cannot be written: %2; tracing stopped").arg(st.path, reason);
}

QString FlushBurstLocked(TraceState& st)
{
    Burst& b = st.burst;
    if (!b.pending)
        return QString();
    b.pending = false;
    QByteArray text;
    const std::int64_t day = TimeOfDayUs(b.startUs);
    for (qsizetype at = 0; at < b.bytes.size(); at += SerialTrace::MaxLineBytes)
        text += SerialTrace::FormatLine(day, b.port, b.direction, b.bytes.mid(at, SerialTrace::MaxLineBytes),
                                        b.mask.mid(at, SerialTrace::MaxLineBytes));
    b.bytes.clear();
    b.mask.clear();
    return WriteLocked(st, text);
}

// A secret that comes back on the way in (a line that echoes what it is
// sent) is masked wherever the burst holds it, also across the reads that
// brought it.
void MaskEchoedSecretsLocked(TraceState& st, Burst& b)
{
    for (const QList<QByteArray>* secrets : {&st.lineSecrets, &st.typedSecrets}) {
        for (const QByteArray& secret : *secrets) {
            if (secret.isEmpty())
                continue;
            for (qsizetype at = b.bytes.indexOf(secret); at >= 0; at = b.bytes.indexOf(secret, at + 1))
                b.mask.replace(at, secret.size(), QByteArray(secret.size(), '*'));
        }
    }
}

// Adds bytes to the burst, starting a new one on a turn of port or
// direction or after a pause; mask marks the secret bytes with '*'.
QString AppendLocked(TraceState& st, const QString& port, SerialTrace::Direction direction, const QByteArray& bytes,
                     const QByteArray& mask, std::int64_t now)
{
    QString failure;
    Burst& b = st.burst;
    if (b.pending && (b.port != port || b.direction != direction || now - b.lastUs > SerialTrace::BurstGapUs))
        failure = FlushBurstLocked(st);
    if (!b.pending) {
        b.pending = true;
        b.port = port;
        b.direction = direction;
        b.startUs = now;
    }
    b.lastUs = now;
    b.bytes += bytes;
    b.mask += mask;
    if (direction == SerialTrace::Direction::In)
        MaskEchoedSecretsLocked(st, b);
    // A line that never pauses (the terminal's stream) is written as it goes.
    if (failure.isEmpty() && b.bytes.size() >= 64 * SerialTrace::MaxLineBytes)
        failure = FlushBurstLocked(st);
    return failure;
}

// Outgoing bytes through the typed secrets: a whole secret is masked, the
// start of one is held back (in st.held) until the next bytes decide.
QString TypedOutLocked(TraceState& st, const QString& port, const QByteArray& data, std::int64_t now)
{
    QString failure;
    if (!st.held.isEmpty() && st.heldPort != port) {
        failure = AppendLocked(st, st.heldPort, SerialTrace::Direction::Out, st.held, QByteArray(st.held.size(), '*'),
                               st.heldUs);
        st.held.clear();
    }
    const std::int64_t startUs = st.held.isEmpty() ? now : st.heldUs;
    const QByteArray bytes = st.held + data;
    st.held.clear();
    QByteArray mask(bytes.size(), ' ');
    qsizetype shown = bytes.size();
    for (qsizetype i = 0; i < bytes.size();) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(i);
        qsizetype whole = 0;
        bool prefix = false;
        for (const QByteArray& secret : st.typedSecrets) {
            if (rest.startsWith(secret))
                whole = std::max(whole, secret.size());
            else if (QByteArrayView(secret).startsWith(rest))
                prefix = true;
        }
        if (whole > 0) {
            mask.replace(i, whole, QByteArray(whole, '*'));
            i += whole;
        } else if (prefix) {
            shown = i;
            break;
        } else {
            ++i;
        }
    }
    if (shown < bytes.size()) {
        st.heldPort = port;
        st.held = bytes.sliced(shown);
        st.heldUs = shown == 0 ? startUs : now;
    }
    if (shown > 0 && failure.isEmpty())
        failure = AppendLocked(st, port, SerialTrace::Direction::Out, bytes.first(shown), mask.first(shown), startUs);
    return failure;
}

// Held bytes that nothing completed (the line closed, the trace stops): shown
// as secret, since they are the start of one.
QString ReleaseHeldLocked(TraceState& st)
{
    if (st.held.isEmpty())
        return QString();
    const QByteArray held = st.held;
    st.held.clear();
    return AppendLocked(st, st.heldPort, SerialTrace::Direction::Out, held, QByteArray(held.size(), '*'), st.heldUs);
}

void Report(TraceState& st, const QString& failure)
{
    if (failure.isEmpty())
        return;
    std::function<void(const QString&)> handler;
    {
        std::lock_guard lock(st.mutex);
        handler = st.failureHandler;
    }
    if (handler)
        handler(failure);
}

} // namespace

QByteArray SerialTrace::FormatLine(std::int64_t timeOfDayUs, const QString& port, Direction direction,
                                   const QByteArray& bytes, const QByteArray& secretMask)
{
    QByteArray hex;
    QByteArray printable;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool secret = i < secretMask.size() && secretMask[i] == '*';
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (!hex.isEmpty())
            hex += ' ';
        if (secret) {
            hex += "**";
            printable += '*';
            continue;
        }
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
        printable += c >= 0x20 && c < 0x7F ? char(c) : '.';
    }
    return Stamp(timeOfDayUs) + ' ' + port.toUtf8() + (direction == Direction::Out ? " > " : " < ") + hex + "  "
           + printable + '\n';
}

bool SerialTrace::Start(const QString& path, QString* error)
{
    Stop();
    TraceState& st = State();
    std::lock_guard lock(st.mutex);
    st.file.setFileName(path);
    if (!st.file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("Unable to start the serial trace \"%1\": %2").arg(path, st.file.errorString());
        return false;
    }
    st.path = path;
    st.failed = false;
    st.burst = Burst();
    st.held.clear();
    // The header goes out with the first line: a file that takes nothing
    // (a full disk) fails while the transfer runs, and is reported then.
    st.header = QStringLiteral("# Kestralin serial trace, started %1; > to the device, < from it\n")
                    .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                    .toUtf8();
    st.running = true;
    return true;
}

void SerialTrace::Stop()
{
    TraceState& st = State();
    QString failure;
    {
        std::lock_guard lock(st.mutex);
        if (!st.running)
            return;
        failure = ReleaseHeldLocked(st);
        if (failure.isEmpty())
            failure = FlushBurstLocked(st);
        st.running = false;
        st.file.close();
    }
    Report(st, failure);
}

bool SerialTrace::Running()
{
    return State().running.load(std::memory_order_relaxed);
}

QString SerialTrace::Path()
{
    TraceState& st = State();
    std::lock_guard lock(st.mutex);
    return st.running ? st.path : QString();
}

void SerialTrace::AddTypedSecret(const QByteArray& secret)
{
    TraceState& st = State();
    std::lock_guard lock(st.mutex);
    if (!secret.isEmpty() && !st.typedSecrets.contains(secret))
        st.typedSecrets.append(secret);
}

void SerialTrace::AddEchoedSecret(const QByteArray& secret)
{
    TraceState& st = State();
    std::lock_guard lock(st.mutex);
    if (!secret.isEmpty() && !st.lineSecrets.contains(secret))
        st.lineSecrets.append(secret);
}

void SerialTrace::SetFailureHandler(std::function<void(const QString&)> handler)
{
    TraceState& st = State();
    std::lock_guard lock(st.mutex);
    st.failureHandler = std::move(handler);
}

void SerialTrace::Bytes(const QString& port, Direction direction, const char* data, int size, bool secret)
{
    if (!Running() || size <= 0)
        return;
    TraceState& st = State();
    QString failure;
    {
        std::lock_guard lock(st.mutex);
        if (!st.running || st.failed)
            return;
        const std::int64_t now = NowUs();
        const QByteArray bytes(data, size);
        if (direction == Direction::Out && !secret && (!st.typedSecrets.isEmpty() || !st.held.isEmpty())) {
            failure = TypedOutLocked(st, port, bytes, now);
        } else {
            if (direction == Direction::Out)
                failure = ReleaseHeldLocked(st);
            // A secret line keeps its line end readable.
            int shown = size;
            while (secret && shown > 0 && (data[shown - 1] == '\r' || data[shown - 1] == '\n'))
                --shown;
            const QByteArray mask = QByteArray(secret ? shown : 0, '*') + QByteArray(size - (secret ? shown : 0), ' ');
            if (failure.isEmpty())
                failure = AppendLocked(st, port, direction, bytes, mask, now);
        }
    }
    Report(st, failure);
}

void SerialTrace::Event(const QString& port, const QString& text)
{
    if (!Running())
        return;
    TraceState& st = State();
    QString failure;
    {
        std::lock_guard lock(st.mutex);
        if (!st.running || st.failed)
            return;
        failure = ReleaseHeldLocked(st);
        if (failure.isEmpty())
            failure = FlushBurstLocked(st);
        if (failure.isEmpty())
            failure = WriteLocked(st, Stamp(TimeOfDayUs(NowUs())) + ' ' + port.toUtf8() + " = " + text.toUtf8() + '\n');
    }
    Report(st, failure);
}

void SerialTrace::Flush()
{
    if (!Running())
        return;
    TraceState& st = State();
    QString failure;
    {
        std::lock_guard lock(st.mutex);
        failure = FlushBurstLocked(st);
    }
    Report(st, failure);
}
