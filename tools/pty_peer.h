// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class LoopbackLine;

// Test support: the far end of a serial line, the master side of a
// pseudo-terminal whose slave the terminal opens as a COM port (POSIX,
// pty_peer.cpp), or the equipment's side of a loopback line where there are
// no pseudo-terminals (Windows, pty_peer_loopback.cpp).
class PtyPeer {
public:
    // How long Receive waits for its bytes.
    static constexpr int ReceiveLimitMs = 10'000;

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool IsValid() const;
    QString SlavePath() const { return m_slave; }
    // True while someone holds the slave open (the master shows no hang-up).
    bool SlaveOpen() const;
    // Writes all bytes to the line; a short write fails the running test.
    void Send(const QByteArray& bytes) const;
    // Reads until count bytes have come, or the receive limit.
    QByteArray Receive(int count) const;
    // Whatever has come so far, without waiting.
    QByteArray Take() const;
    // Closes the master: the terminal's side of the line hangs up.
    void Hangup();

private:
    int m_master = -1;
    std::shared_ptr<LoopbackLine> m_line;
    QString m_slave;
};
