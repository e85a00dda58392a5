// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// A serial line inside the program: two byte queues between a port opened on
// it (LoopbackLine's program side, a SerialDevice) and the equipment emulator
// serving the other side on its own thread. It stands where a platform has
// no pseudo-terminals (Windows) and makes the emulator's tests and --demo
// work there. The line is registered under its name ("loopback:1") from
// Create until Close; a port whose table names it opens it like a device.
class LoopbackLine {
public:
    enum class Side { Program = 0, Equipment = 1 };
    // What waits for one side at most; a write beyond it takes only what fits,
    // as a real line's driver buffer does.
    static constexpr qsizetype QueueLimit = 4096;

    static std::shared_ptr<LoopbackLine> Create();
    // The open line of that name; null when there is none.
    static std::shared_ptr<LoopbackLine> Find(const QString& path);
    // Whether the path is a loopback line's name at all.
    static bool IsLoopbackPath(const QString& path);

    ~LoopbackLine();
    QString Name() const { return m_name; }

    // Bytes from `from` to the other side: the count taken (0 when the queue
    // is full), -1 once the line is closed.
    qsizetype Write(Side from, const char* data, qsizetype size);
    // What waits for `side`, up to max; with nothing waiting, waits at most
    // timeoutMs (<0: no limit) for the first byte. 0 on a time-out or a wake,
    // -1 once the line is closed.
    qsizetype Read(Side side, char* data, qsizetype max, int timeoutMs);
    // Waits until bytes wait for `side`, the line closes or Wake is called;
    // true when bytes wait (or the line closed: the next read tells).
    bool WaitReadable(Side side, int timeoutMs);
    // Waits until the queue towards the other side has room, at most timeoutMs.
    bool WaitWritable(Side from, int timeoutMs);
    // Drops what waits for `side`.
    void Purge(Side side);

    // The program's side: one port at a time, as an unshared device.
    bool AttachProgram();
    void DetachProgram();
    bool ProgramAttached() const;

    // Ends every wait of the equipment side from now on (the emulator stops).
    void Wake();
    bool Woken() const;
    // Pauses up to ms; returns early on Wake or Close.
    void Sleep(int ms);
    // Both sides fail from now on; the name is free again.
    void Close();
    bool Closed() const;

private:
    explicit LoopbackLine(QString name);

    const QString m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<char> m_queue[2]; // indexed by the side the bytes wait for
    bool m_programAttached = false;
    bool m_woken = false;
    bool m_closed = false;
};
