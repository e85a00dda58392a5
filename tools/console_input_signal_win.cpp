// SPDX-License-Identifier: GPL-3.0-or-later
// The console's input flag on Windows: a manual-reset event, which the
// terminal's serial device waits on beside the line.
#include "tools/console_input_signal.h"

#include <windows.h>

ConsoleInputSignal::ConsoleInputSignal()
{
    m_event = reinterpret_cast<std::intptr_t>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

ConsoleInputSignal::~ConsoleInputSignal()
{
    if (m_event)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_event));
}

void ConsoleInputSignal::Raise()
{
    if (m_raised || !m_event)
        return;
    ::SetEvent(reinterpret_cast<HANDLE>(m_event));
    m_raised = true;
}

void ConsoleInputSignal::Clear()
{
    if (!m_raised || !m_event)
        return;
    ::ResetEvent(reinterpret_cast<HANDLE>(m_event));
    m_raised = false;
}
