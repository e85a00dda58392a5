// SPDX-License-Identifier: GPL-3.0-or-later
// The serial line on POSIX systems: termios in raw mode, poll() for the read
// time-outs, flock(), the UUCP lock file and TIOCEXCL for exclusive use.

#include "link/serial_device.h"
#include "link/serial_lock_file.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A write that makes no progress for this long means the line takes no more
// data; at 115200 baud a whole command line needs about 22 ms.
constexpr int WriteStallLimitMs = 5000;

struct SpeedEntry {
    int baud;
    speed_t speed;
};

constexpr SpeedEntry Speeds[] = {
    {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

bool SpeedFor(int baud, speed_t* speed)
{
    for (const SpeedEntry& e : Speeds) {
        if (e.baud == baud) {
            *speed = e.speed;
            return true;
        }
    }
    return false;
}

int BaudOf(speed_t speed)
{
    for (const SpeedEntry& e : Speeds) {
        if (e.speed == speed)
            return e.baud;
    }
    return 0;
}

class PosixSerialDevice final : public SerialDevice {
public:
    ~PosixSerialDevice() override { Close(); }

    bool OpenDevice(const QString& path) override
    {
        const QByteArray native = QFile::encodeName(path);
        // Non-blocking so that opening never waits for a carrier; poll()
        // gives every read and write its own bound.
        int fd;
        do {
            fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int err = errno;
            // A folder named in the port table is as little a line as a file.
            if (err == EISDIR)
                return Fail(LinkError::NotSerial, QStringLiteral("not a serial device"), err);
            if (err == EACCES || err == EPERM) {
                const QString advice = PermissionAdvice(DescribeDeviceAccess(path));
                return Fail(LinkError::PermissionDenied, advice.isEmpty() ? SystemErrorText(err) : advice, err);
            }
            return FailSystem(err, true);
        }
        // Only a terminal is a serial line: a mistyped port table that names
        // a plain file must not get commands written into it.
        if (!::isatty(fd)) {
            ::close(fd);
            return Fail(LinkError::NotSerial, QStringLiteral("not a serial device"), ENOTTY);
        }
        // flock() keeps out every other open of the device, root's included
        // (TIOCEXCL does not bind root); it also keeps two instances of this
        // program apart, and picocom locks the same way.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return Fail(LinkError::Busy, QStringLiteral("in use by another program"), EBUSY);
            return FailSystem(err, true);
        }
        // The lock file is what minicom and other UUCP-minded programs look
        // for: we honour theirs and leave ours while the line is open. A
        // folder that takes no file of ours leaves the line unmarked but
        // still locked by flock() and TIOCEXCL.
        qint64 owner = 0;
        QString why;
        if (m_lock.Acquire(path, &owner, &why) == SerialLockFile::Result::HeldByOther) {
            ::close(fd);
            return Fail(LinkError::Busy,
                        QStringLiteral("locked by another program (process %1, %2)")
                            .arg(owner)
                            .arg(SerialLockFile::PathFor(path)),
                        EBUSY);
        }
        // Programs that do not lock (a plain open of the device) are kept
        // out by the terminal's exclusive mode.
        ::ioctl(fd, TIOCEXCL);
        m_fd = fd;
        m_haveSettings = false;
        m_readTimeoutMs = 105;
        return Succeed();
    }

    void CloseDevice() override
    {
        if (m_fd < 0)
            return;
        // The exclusive mode belongs to the terminal, not to this descriptor:
        // drop it, or the next open of a line someone else still holds fails.
        ::ioctl(m_fd, TIOCNXCL);
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
        m_haveSettings = false;
        m_lock.Release();
    }

    bool IsOpen() const override { return m_fd >= 0; }

    bool PurgeDevice(bool transmit) override { return Flush(transmit ? TCOFLUSH : TCIFLUSH); }

    bool ReadLineSettings(LineSettings* settings) override
    {
        if (!CheckOpen())
            return false;
        termios t {};
        if (::tcgetattr(m_fd, &t) != 0)
            return FailSystem(errno, false);
        m_termios = t;
        m_haveSettings = true;
        settings->baudRate = BaudOf(::cfgetospeed(&t));
        switch (t.c_cflag & CSIZE) {
        case CS5: settings->dataBits = 5; break;
        case CS6: settings->dataBits = 6; break;
        case CS7: settings->dataBits = 7; break;
        default: settings->dataBits = 8; break;
        }
        settings->parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
        settings->stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
        settings->ctsFlow = (t.c_cflag & CRTSCTS) != 0;
        settings->dsrFlow = false; // termios has no DSR flow control
        return Succeed();
    }

    bool WriteLineSettings(const LineSettings& s) override
    {
        if (!CheckOpen())
            return false;
        if (!m_haveSettings) {
            LineSettings ignored;
            if (!ReadLineSettings(&ignored))
                return false;
        }
        speed_t speed {};
        if (!SpeedFor(s.baudRate, &speed))
            return Fail(LinkError::Io, QStringLiteral("baud rate %1 not supported").arg(s.baudRate), EINVAL);
        termios t = m_termios;
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        switch (s.dataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        default: t.c_cflag |= CS8; break;
        }
        if (s.parity == 'E' || s.parity == 'O')
            t.c_cflag |= PARENB | (s.parity == 'O' ? PARODD : 0);
        if (s.stopBits == 2)
            t.c_cflag |= CSTOPB;
        if (s.ctsFlow)
            t.c_cflag |= CRTSCTS;
        // The modem lines must not end the session, and the receiver is on.
        t.c_cflag |= CLOCAL | CREAD;
        // XON and XOFF are data of the handshake: software flow control off
        // both ways. No CR/LF translation, no stripping, no break handling.
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | ISTRIP
                                            | INLCR | IGNCR | ICRNL | INPCK | IGNPAR);
#ifdef IUCLC
        t.c_iflag &= ~static_cast<tcflag_t>(IUCLC);
#endif
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN
                                            | NOFLSH | TOSTOP);
        // Reads return at once; poll() supplies the time-out.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
            return FailSystem(errno, false);
        // tcsetattr() succeeds when any part was taken: check the parts that matter.
        termios check {};
        if (::tcgetattr(m_fd, &check) != 0)
            return FailSystem(errno, false);
        if (::cfgetospeed(&check) != speed || (check.c_iflag & (IXON | IXOFF))
            || (check.c_lflag & (ICANON | ECHO)) || (check.c_cflag & CSIZE) != (t.c_cflag & CSIZE))
            return Fail(LinkError::Io, QStringLiteral("the device did not take the line settings"), EIO);
        m_termios = check;
        return Succeed();
    }

    bool SetReadTimeouts(int multiplierMs, int constantMs) override
    {
        if (!CheckOpen())
            return false;
        // The protocol reads one byte at a time: its wait is one byte's.
        m_readTimeoutMs = multiplierMs + constantMs;
        return Succeed();
    }

    bool SetDtr(bool on) override { return SetModemLine(TIOCM_DTR, on); }
    bool SetRts(bool on) override { return SetModemLine(TIOCM_RTS, on); }

    // read() first: what is waiting comes at once, in one call; only an
    // empty line waits, with poll(), for the read time-out.
    bool ReadDevice(char* data, int max, int* got) override
    {
        *got = 0;
        if (!CheckOpen())
            return false;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_readTimeoutMs);
        bool polledReadable = false;
        for (;;) {
            const ssize_t n = ::read(m_fd, data, static_cast<size_t>(max));
            if (n > 0) {
                *got = static_cast<int>(n);
                return Succeed();
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return FailSystem(errno, false);
            // A raw line with nothing waiting reads 0 like a hung-up one; only
            // after poll() said "readable" does 0 mean the line was hung up.
            if (n == 0 && polledReadable)
                return Fail(LinkError::Gone, QStringLiteral("the line was hung up"), EIO);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 && polledReadable)
                return Succeed(); // readable, yet nothing came: no byte this time
            // Also with no time left: poll() tells an idle line from a hung-up one.
            pollfd p {m_fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return FailSystem(errno, false);
            }
            if (r == 0)
                return Succeed(); // time-out: no byte
            if (p.revents & POLLIN)
                polledReadable = true;
            else if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
                return Fail(LinkError::Gone, QStringLiteral("the line was hung up"), EIO);
        }
    }

    bool WaitDevice(WaitHandle other, int timeoutMs, bool* lineReady, bool* otherReady) override
    {
        if (!CheckOpen())
            return false;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {static_cast<int>(other), POLLIN, 0}};
            int waitMs = -1;
            if (timeoutMs >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                waitMs = static_cast<int>(std::max<long long>(left.count(), 0));
            }
            const int r = ::poll(fds, other >= 0 ? 2 : 1, waitMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return FailSystem(errno, false);
            // A hung-up line is "ready": the read that follows says what happened.
            *lineReady = (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
            *otherReady = other >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            return Succeed();
        }
    }

    bool WriteDevice(const QByteArray& data, qint64* written) override
    {
        *written = 0;
        if (!CheckOpen())
            return false;
        qint64 done = 0;
        Clock::time_point lastProgress = Clock::now();
        while (done < data.size()) {
            const ssize_t n = ::write(m_fd, data.constData() + done, static_cast<size_t>(data.size() - done));
            if (n > 0) {
                done += n;
                *written = done;
                lastProgress = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return FailSystem(errno, false);
            const auto stalled = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress);
            const int waitMs = WriteStallLimitMs - static_cast<int>(stalled.count());
            if (waitMs <= 0)
                return Fail(LinkError::Timeout, QStringLiteral("the line takes no more data"), ETIMEDOUT);
            pollfd p {m_fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, waitMs);
            if (r < 0 && errno != EINTR)
                return FailSystem(errno, false);
            if (r > 0 && !(p.revents & POLLOUT) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return Fail(LinkError::Gone, QStringLiteral("the line was hung up"), EIO);
        }
        return Succeed();
    }

private:
    bool CheckOpen()
    {
        if (m_fd >= 0)
            return true;
        return Fail(LinkError::Io, QStringLiteral("the port is not open"), EBADF);
    }

    bool Flush(int queue)
    {
        if (!CheckOpen())
            return false;
        if (::tcflush(m_fd, queue) != 0)
            return FailSystem(errno, false);
        return Succeed();
    }

    bool SetModemLine(int line, bool on)
    {
        if (!CheckOpen())
            return false;
        if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0) {
            // Pseudo-terminals and some adapters have no modem lines.
            if (errno == ENOTTY || errno == EINVAL)
                return Succeed();
            return FailSystem(errno, false);
        }
        return Succeed();
    }

    int m_fd = -1;
    SerialLockFile m_lock;
    termios m_termios {};
    bool m_haveSettings = false;
    // Until ConfigurePort sets them, reads use the same bound, so no read
    // ever blocks for good.
    int m_readTimeoutMs = 105;
};

} // namespace

bool WaitHandleSignalled(WaitHandle handle)
{
    if (handle < 0)
        return false;
    pollfd p {static_cast<int>(handle), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::unique_ptr<SerialDevice> SerialDevice::CreatePlatform()
{
    return std::make_unique<PosixSerialDevice>();
}
