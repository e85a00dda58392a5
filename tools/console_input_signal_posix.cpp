// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/console_input_signal.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ConsoleInputSignal::ConsoleInputSignal()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_read = fds[0];
        m_write = fds[1];
    }
}

ConsoleInputSignal::~ConsoleInputSignal()
{
    if (m_read >= 0)
        close(m_read);
    if (m_write >= 0)
        close(m_write);
}

void ConsoleInputSignal::Raise()
{
    if (m_raised || m_write < 0)
        return;
    const char one = 1;
    while (write(m_write, &one, 1) < 0 && errno == EINTR) {
    }
    m_raised = true;
}

void ConsoleInputSignal::Clear()
{
    if (!m_raised || m_read < 0)
        return;
    char sink[16];
    for (;;) {
        const ssize_t n = read(m_read, sink, sizeof sink);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        break;
    }
    m_raised = false;
}
