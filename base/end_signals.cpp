// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/end_signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_received = 0;

extern "C" void onEndSignal(int signal)
{
#if defined(SIGHUP)
    if (signal == SIGHUP)
        signal = SIGTERM;
#endif
    g_received = signal;
}

void restore(int signal, void (*old)(int))
{
    std::signal(signal, old == SIG_ERR ? SIG_DFL : old);
}

} // namespace

EndSignalGuard::EndSignalGuard()
{
    g_received = 0;
    m_oldInt = std::signal(SIGINT, onEndSignal);
    m_oldTerm = std::signal(SIGTERM, onEndSignal);
#if defined(SIGHUP)
    m_oldHup = std::signal(SIGHUP, onEndSignal);
#else
    m_oldHup = SIG_DFL;
#endif
}

EndSignalGuard::~EndSignalGuard()
{
    restore(SIGINT, m_oldInt);
    restore(SIGTERM, m_oldTerm);
#if defined(SIGHUP)
    restore(SIGHUP, m_oldHup);
#endif
}

bool EndSignalGuard::Requested()
{
    return g_received != 0;
}

int EndSignalGuard::Received()
{
    return g_received;
}
