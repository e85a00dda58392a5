// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// The equipment's end of the line the emulator serves: the master side of a
// pseudo-terminal (POSIX, emulator_transport_pty_posix.cpp) or an in-process
// loopback line (every platform, emulator_transport_loopback.cpp). Used by
// the serving thread only, except Wake.
class EmulatorTransport {
public:
    virtual ~EmulatorTransport() = default;

    // Makes the line; false with the reason. rawLine false: the program's
    // side keeps a terminal's defaults until the program sets it up (where
    // the line has such settings at all).
    virtual bool Open(bool rawLine, QString* error) = 0;
    // What the program opens as its serial device.
    virtual QString DevicePath() const = 0;

    struct Ready {
        bool readable = false; // bytes from the program wait
        bool writable = false; // asked for, and there is room towards the program
        bool hungUp = false;   // nobody holds the program's side for the moment
        bool woken = false;    // Wake was called: stop serving
        bool failed = false;   // the wait itself failed
    };
    // Waits at most timeoutMs for bytes from the program (or for room
    // towards it, when wantWrite).
    virtual Ready Wait(bool wantWrite, int timeoutMs) = 0;
    // What waits, up to max: 0 when nothing, -1 when the line failed.
    virtual qint64 Read(char* data, qint64 max) = 0;
    // Takes what fits without waiting: the count, 0 when the line is full
    // for the moment, -1 when the line failed.
    virtual qint64 Write(const char* data, qint64 size) = 0;
    // Waits for room towards the program; false when woken or failed.
    virtual bool WaitWritable(int timeoutMs) = 0;
    // Ends the serving thread's waits, now and from now on. Any thread.
    virtual void Wake() = 0;
    // Pauses up to ms, returning early on Wake.
    virtual void Sleep(int ms) = 0;
    virtual void Close() = 0;

    // Null where the platform has no pseudo-terminals.
    static std::unique_ptr<EmulatorTransport> CreatePseudoTerminal();
    static std::unique_ptr<EmulatorTransport> CreateLoopback();
};
