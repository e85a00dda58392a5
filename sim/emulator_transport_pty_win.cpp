// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no pseudo-terminals of its own. Where a line server is named
// (KESTRALIN_SIM_LINE_SERVER=127.0.0.1:PORT, as under Wine, where
// tests/wine_serial_lines.py makes a pseudo-terminal on the host and maps its
// slave side as a COM port), the emulator serves the master side through that
// server, and every program opens the line as the COM port it names. Without
// one, the emulator serves a loopback line in its own process.
#include "sim/emulator_transport.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace {

constexpr char ServerVariable[] = "KESTRALIN_SIM_LINE_SERVER";

bool StartWinsock()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data {};
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

QString SocketError(const char* what)
{
    return QStringLiteral("%1: Winsock error %2").arg(QLatin1String(what)).arg(::WSAGetLastError());
}

bool ParseAddress(const QByteArray& text, sockaddr_in* address)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+\\.\\d+\\.\\d+\\.\\d+):(\\d{1,5})$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return false;
    *address = {};
    address->sin_family = AF_INET;
    address->sin_port = ::htons(static_cast<u_short>(m.captured(2).toUInt()));
    return ::inet_pton(AF_INET, m.captured(1).toLatin1().constData(), &address->sin_addr) == 1;
}

class LineServerTransport final : public EmulatorTransport {
public:
    explicit LineServerTransport(const sockaddr_in& server)
        : m_server(server)
    {
    }
    ~LineServerTransport() override { Close(); }

    bool Open(bool rawLine, QString* error) override
    {
        const auto fail = [this, error](const QString& why) {
            if (error)
                *error = QStringLiteral("cannot create the serial line: %1").arg(why);
            Close();
            return false;
        };
        if (!StartWinsock())
            return fail(QStringLiteral("Winsock does not start"));
        // Neither socket is inherited: a program started meanwhile (the
        // kestralin-cli under test) would keep the line up after the cable
        // is pulled.
        m_line = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (m_line == INVALID_SOCKET)
            return fail(SocketError("socket"));
        if (::connect(m_line, reinterpret_cast<const sockaddr*>(&m_server), sizeof m_server) != 0)
            return fail(SocketError("the line server does not answer"));
        // Every byte goes at once: the equipment's handshake is byte by byte.
        const BOOL on = TRUE;
        ::setsockopt(m_line, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        const QByteArray request = rawLine ? QByteArrayLiteral("line raw\n") : QByteArrayLiteral("line terminal\n");
        if (::send(m_line, request.constData(), static_cast<int>(request.size()), 0) != request.size())
            return fail(SocketError("send"));
        QByteArray reply;
        while (!reply.endsWith('\n')) {
            char c = 0;
            if (::recv(m_line, &c, 1, 0) != 1 || reply.size() > 200)
                return fail(QStringLiteral("the line server gave no line"));
            reply.append(c);
        }
        reply.chop(1);
        if (!reply.startsWith("COM"))
            return fail(QString::fromUtf8(reply.startsWith("error ") ? reply.mid(6) : reply));
        m_devicePath = QString::fromLatin1(reply);
        u_long nonBlocking = 1;
        if (::ioctlsocket(m_line, FIONBIO, &nonBlocking) != 0)
            return fail(SocketError("ioctlsocket"));
        // Wake: a datagram to a socket of its own, left unread so that every
        // later wait returns at once too.
        m_wake = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (m_wake == INVALID_SOCKET)
            return fail(SocketError("socket"));
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        int length = sizeof m_wakeAddress;
        if (::bind(m_wake, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
            || ::getsockname(m_wake, reinterpret_cast<sockaddr*>(&m_wakeAddress), &length) != 0)
            return fail(SocketError("bind"));
        return true;
    }

    QString DevicePath() const override { return m_devicePath; }

    Ready Wait(bool wantWrite, int timeoutMs) override
    {
        Ready ready;
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(m_line, &readable);
        FD_SET(m_wake, &readable);
        if (wantWrite)
            FD_SET(m_line, &writable);
        timeval t {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (::select(0, &readable, wantWrite ? &writable : nullptr, nullptr, &t) == SOCKET_ERROR) {
            ready.failed = true;
            return ready;
        }
        ready.woken = FD_ISSET(m_wake, &readable) != 0;
        ready.readable = FD_ISSET(m_line, &readable) != 0;
        ready.writable = wantWrite && FD_ISSET(m_line, &writable) != 0;
        return ready;
    }

    qint64 Read(char* data, qint64 max) override
    {
        const int n = ::recv(m_line, data, static_cast<int>(std::min<qint64>(max, 1 << 20)), 0);
        if (n > 0)
            return n;
        if (n == 0)
            return -1; // the server closed the line
        return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    }

    qint64 Write(const char* data, qint64 size) override
    {
        const int n = ::send(m_line, data, static_cast<int>(std::min<qint64>(size, 1 << 20)), 0);
        if (n >= 0)
            return n;
        return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    }

    bool WaitWritable(int timeoutMs) override
    {
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(m_wake, &readable);
        FD_SET(m_line, &writable);
        timeval t {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (::select(0, &readable, &writable, nullptr, &t) == SOCKET_ERROR)
            return false;
        return !FD_ISSET(m_wake, &readable);
    }

    void Wake() override
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (m_wake != INVALID_SOCKET) {
            const char b = 1;
            ::sendto(m_wake, &b, 1, 0, reinterpret_cast<const sockaddr*>(&m_wakeAddress), sizeof m_wakeAddress);
        }
    }

    void Sleep(int ms) override
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_wake, &readable);
        timeval t {ms / 1000, (ms % 1000) * 1000};
        ::select(0, &readable, nullptr, nullptr, &t);
    }

    void Close() override
    {
        // Closing the connection pulls the cable: the server closes the
        // pseudo-terminal and unlinks the COM port.
        if (m_line != INVALID_SOCKET)
            ::closesocket(m_line);
        m_line = INVALID_SOCKET;
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (m_wake != INVALID_SOCKET)
            ::closesocket(m_wake);
        m_wake = INVALID_SOCKET;
    }

private:
    sockaddr_in m_server {};
    SOCKET m_line = INVALID_SOCKET;
    SOCKET m_wake = INVALID_SOCKET;
    sockaddr_in m_wakeAddress {};
    std::mutex m_wakeMutex;
    QString m_devicePath;
};

} // namespace

std::unique_ptr<EmulatorTransport> EmulatorTransport::CreatePseudoTerminal()
{
    sockaddr_in server {};
    if (!ParseAddress(qgetenv(ServerVariable), &server))
        return nullptr;
    return std::make_unique<LineServerTransport>(server);
}
