// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/cancel_token.h"

#include <fcntl.h>
#include <unistd.h>

CancelToken::CancelToken()
    : m_handle(-1), m_signal(-1)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_handle = fds[0];
        m_signal = fds[1];
    }
}

CancelToken::~CancelToken()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
    if (m_signal >= 0)
        ::close(static_cast<int>(m_signal));
}

void CancelToken::Cancel()
{
    if (m_cancelled.exchange(true) || m_signal < 0)
        return;
    // The byte stays unread: the read end is readable from now on.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(static_cast<int>(m_signal), &byte, 1);
}
