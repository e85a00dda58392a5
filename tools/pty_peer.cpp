// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/pty_peer.h"

#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    if (grantpt(m_master) == 0 && unlockpt(m_master) == 0)
        m_slave = QString::fromLocal8Bit(ptsname(m_master));
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Once opened and closed, the master reports a hang-up until the next
    // opener: that is how the peer sees the terminal take the line.
    const int slave = ::open(m_slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (slave >= 0)
        ::close(slave);
}

bool PtyPeer::IsValid() const
{
    return m_master >= 0 && !m_slave.isEmpty();
}

PtyPeer::~PtyPeer()
{
    Hangup();
}

bool PtyPeer::SlaveOpen() const
{
    pollfd p{m_master, POLLIN, 0};
    return poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
}

void PtyPeer::Send(const QByteArray& bytes) const
{
    QCOMPARE_EQ(::write(m_master, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
}

QByteArray PtyPeer::Receive(int count) const
{
    QByteArray got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReceiveLimitMs);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, 20) == 1 && (p.revents & POLLIN)) {
            char c;
            if (::read(m_master, &c, 1) == 1)
                got.append(c);
        }
    }
    return got;
}

QByteArray PtyPeer::Take() const
{
    QByteArray got;
    char c;
    while (::read(m_master, &c, 1) == 1)
        got.append(c);
    return got;
}

void PtyPeer::Hangup()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
