// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/cancel_token.h"

#include <windows.h>

CancelToken::CancelToken()
    : m_handle(0), m_signal(0)
{
    // Manual reset: it stays signalled once set.
    if (HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr))
        m_handle = reinterpret_cast<WaitHandle>(event);
}

CancelToken::~CancelToken()
{
    if (m_handle != 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

void CancelToken::Cancel()
{
    if (m_cancelled.exchange(true) || m_handle == 0)
        return;
    ::SetEvent(reinterpret_cast<HANDLE>(m_handle));
}
