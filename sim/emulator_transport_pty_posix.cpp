// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator on the master side of a pseudo-terminal pair; the program
// opens the slave side ("/dev/pts/7") as its serial device.
#include "sim/emulator_transport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

class PtyTransport final : public EmulatorTransport {
public:
    ~PtyTransport() override { Close(); }

    bool Open(bool rawLine, QString* error) override
    {
        const auto fail = [this, error](const QString& what) {
            const int err = errno;
            if (error)
                *error = QStringLiteral("cannot create the pseudo-terminal: %1: %2")
                             .arg(what, QString::fromLocal8Bit(std::strerror(err)));
            Close();
            return false;
        };
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0)
            return fail(QStringLiteral("posix_openpt"));
        if (::grantpt(m_master) != 0)
            return fail(QStringLiteral("grantpt"));
        if (::unlockpt(m_master) != 0)
            return fail(QStringLiteral("unlockpt"));
        char name[128] = {};
        if (::ptsname_r(m_master, name, sizeof name) != 0)
            return fail(QStringLiteral("ptsname"));
        m_devicePath = QString::fromLocal8Bit(name);
        // Holding the slave side open keeps the line up between the program's
        // opens, as a real serial line is; without it the master reports a
        // hang-up whenever no program has the device open.
        m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_slaveKeep < 0)
            return fail(m_devicePath);
        // The line discipline sits on the slave side (the master's own side is
        // raw already, and its settings requests reach the slave).
        termios t {};
        if (::tcgetattr(m_slaveKeep, &t) != 0)
            return fail(QStringLiteral("tcgetattr"));
        if (rawLine) {
            ::cfmakeraw(&t);
            t.c_cflag |= CLOCAL | CREAD;
        } else {
            // A terminal's usual defaults: whoever opens the device must turn
            // them off to see every byte.
            t.c_iflag |= IXON | ICRNL;
            t.c_oflag |= OPOST | ONLCR;
            t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        }
        ::cfsetispeed(&t, B115200);
        ::cfsetospeed(&t, B115200);
        if (::tcsetattr(m_slaveKeep, TCSANOW, &t) != 0)
            return fail(QStringLiteral("tcsetattr"));
        if (::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0)
            return fail(QStringLiteral("fcntl"));
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return fail(QStringLiteral("pipe"));
        return true;
    }

    QString DevicePath() const override { return m_devicePath; }

    Ready Wait(bool wantWrite, int timeoutMs) override
    {
        Ready ready;
        pollfd fds[2] = {{m_master, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {m_wake[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0) {
            ready.failed = errno != EINTR;
            return ready;
        }
        ready.woken = (fds[1].revents & POLLIN) != 0;
        ready.readable = (fds[0].revents & POLLIN) != 0;
        ready.writable = (fds[0].revents & POLLOUT) != 0;
        ready.hungUp = !ready.readable && (fds[0].revents & (POLLHUP | POLLERR)) != 0;
        return ready;
    }

    qint64 Read(char* data, qint64 max) override
    {
        const ssize_t n = ::read(m_master, data, static_cast<size_t>(max));
        if (n >= 0)
            return n;
        return errno == EINTR || errno == EAGAIN || errno == EIO ? 0 : -1;
    }

    qint64 Write(const char* data, qint64 size) override
    {
        for (;;) {
            const ssize_t n = ::write(m_master, data, static_cast<size_t>(size));
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? 0 : -1;
        }
    }

    bool WaitWritable(int timeoutMs) override
    {
        pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0)
            return errno == EINTR;
        return !(fds[1].revents & POLLIN);
    }

    void Wake() override
    {
        if (m_wake[1] >= 0) {
            const char b = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &b, 1);
        }
    }

    void Sleep(int ms) override
    {
        pollfd p {m_wake[0], POLLIN, 0};
        ::poll(&p, 1, ms);
    }

    void Close() override
    {
        for (int* fd : {&m_master, &m_slaveKeep, &m_wake[0], &m_wake[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

private:
    int m_master = -1;
    int m_slaveKeep = -1; // keeps the line up while no program holds it
    int m_wake[2] = {-1, -1};
    QString m_devicePath;
};

} // namespace

std::unique_ptr<EmulatorTransport> EmulatorTransport::CreatePseudoTerminal()
{
    return std::make_unique<PtyTransport>();
}
