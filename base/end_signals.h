// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// While a guard lives, SIGINT, SIGTERM and SIGHUP (the terminal went away;
// handled as SIGTERM) no longer end the process at once: they are noted, and
// the work that looks at Requested() ends itself, closing its ports and
// writing what it must, instead of being killed with a port open. The
// handlers that were there before come back when the guard goes. One guard
// at a time; the flag is cleared when a guard is made.
class EndSignalGuard {
public:
    EndSignalGuard();
    ~EndSignalGuard();
    EndSignalGuard(const EndSignalGuard&) = delete;
    EndSignalGuard& operator=(const EndSignalGuard&) = delete;

    // An end was asked for since the guard was made.
    static bool Requested();
    // Which: SIGINT, or SIGTERM (also for SIGHUP); 0 while none came.
    static int Received();

private:
    using Handler = void (*)(int);
    Handler m_oldInt;
    Handler m_oldTerm;
    Handler m_oldHup;
};
