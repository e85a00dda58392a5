// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// A waitable flag for the console's input queue: a descriptor that polls
// readable while raised (POSIX) or an event that is signalled (Windows), so
// the terminal can wait on its port and on the keyboard at once.
class ConsoleInputSignal {
public:
    ConsoleInputSignal();
    ~ConsoleInputSignal();
    ConsoleInputSignal(const ConsoleInputSignal&) = delete;
    ConsoleInputSignal& operator=(const ConsoleInputSignal&) = delete;

    void Raise();
    void Clear();
    // What SerialDevice::WaitReadable takes: the descriptor or the event handle.
    std::intptr_t WaitDescriptor() const
    {
#ifdef _WIN32
        return m_event;
#else
        return m_read;
#endif
    }

private:
#ifdef _WIN32
    std::intptr_t m_event = 0;
#else
    int m_read = -1;
    int m_write = -1;
#endif
    bool m_raised = false;
};
