// SPDX-License-Identifier: GPL-3.0-or-later
// The far end of the terminal's line as a loopback line, where there are no
// pseudo-terminals: the terminal opens the line's name like a COM device.
#include "tools/pty_peer.h"

#include "link/loopback_line.h"

#include <QtTest>

#include <chrono>

using Side = LoopbackLine::Side;

PtyPeer::PtyPeer()
    : m_line(LoopbackLine::Create())
{
    m_slave = m_line->Name();
}

PtyPeer::~PtyPeer()
{
    Hangup();
}

bool PtyPeer::IsValid() const
{
    return m_line != nullptr && !m_slave.isEmpty();
}

bool PtyPeer::SlaveOpen() const
{
    return m_line && m_line->ProgramAttached();
}

void PtyPeer::Send(const QByteArray& bytes) const
{
    QCOMPARE_EQ(m_line->Write(Side::Equipment, bytes.constData(), bytes.size()), bytes.size());
}

QByteArray PtyPeer::Receive(int count) const
{
    QByteArray got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReceiveLimitMs);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        char c;
        if (m_line->Read(Side::Equipment, &c, 1, 20) == 1)
            got.append(c);
    }
    return got;
}

QByteArray PtyPeer::Take() const
{
    QByteArray got;
    char buffer[256];
    qsizetype n = 0;
    while ((n = m_line->Read(Side::Equipment, buffer, sizeof buffer, 0)) > 0)
        got.append(buffer, n);
    return got;
}

void PtyPeer::Hangup()
{
    if (m_line)
        m_line->Close();
}
