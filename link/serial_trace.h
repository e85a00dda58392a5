// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// The serial trace: every byte in and out of every open line (the equipment
// link and the terminal), one line per burst, for a support person to read:
//   10:15:03.123456 COM3 > 2A 3F 4E 41 4D 0D 0A  *?NAM..
// Bytes of a write marked secret (the access code) show as "**", and so do
// the same bytes when they come back (a line that echoes). One trace
// runs per process; the devices feed it from whichever thread uses them.
// A trace that cannot be written is reported once and stops; the transfer
// that feeds it goes on.
class SerialTrace {
public:
    enum class Direction { Out, In };

    // Bytes of one direction on one port that follow each other within this
    // gap form one burst; a burst line holds at most MaxLineBytes.
    static constexpr int BurstGapUs = 10'000;
    static constexpr int MaxLineBytes = 64;

    // Starts a new trace in path (replacing the file). False with the
    // reason when the file cannot be created.
    static bool Start(const QString& path, QString* error);
    // Writes what is pending and closes the file.
    static void Stop();
    static bool Running();
    static QString Path();

    // Told once, from the thread that hit it, when the trace cannot be
    // written: "Serial trace "PATH" cannot be written: REASON; tracing stopped".
    static void SetFailureHandler(std::function<void(const QString&)> handler);

    // A secret that may also go out byte by byte, as typed in the terminal:
    // outgoing bytes that begin one are held back until they complete it
    // (shown as "**") or turn out to be something else. Kept across traces.
    static void AddTypedSecret(const QByteArray& secret);

    // A secret line's text (the access code without its line end): where it
    // comes back on the way in, as an echo, it shows as "**". Kept across
    // traces; the devices add every secret line they write.
    static void AddEchoedSecret(const QByteArray& secret);

    // For the serial devices.
    static void Bytes(const QString& port, Direction direction, const char* data, int size, bool secret);
    static void Event(const QString& port, const QString& text); // "open /dev/ttyUSB0", "closed"
    static void Flush();

    // One burst line; microseconds since midnight, local time.
    static QByteArray FormatLine(std::int64_t timeOfDayUs, const QString& port, Direction direction,
                                 const QByteArray& bytes, const QByteArray& secretMask);
};
