// The serial line on POSIX systems: termios in raw mode, poll() for the read
// time-outs, flock() and TIOCEXCL for exclusive use.

#include "link/serial_device.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A write that makes no progress for this long means the line takes no more
// data; at 115200 baud a whole command line needs about 22 ms.
constexpr int WriteStallLimitMs = 5000;

// The one place where system error numbers become link errors.
LinkError MapErrno(int err, bool opening)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return LinkError::Missing;
    case ENODEV:
    case ENXIO:
        // A device node without its driver or hardware: missing when opening,
        // unplugged once it was open.
        return opening ? LinkError::Missing : LinkError::Gone;
    case EACCES:
    case EPERM:
    case EROFS:
        return LinkError::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
        return LinkError::Busy;
    case EIO:
    case EBADF:
    case ENOTTY:
        return opening ? LinkError::Io : LinkError::Gone;
    default:
        return LinkError::Io;
    }
}

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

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

// A UUCP-style lock file ("/var/lock/LCK..ttyUSB0") of a process that still
// runs means another program holds the line. Its first word is the pid, in
// the ASCII forms both the UUCP convention and Qt's QLockFile write.
qint64 LiveLockOwner(const QString& devicePath)
{
    const QString name = QFileInfo(devicePath).fileName();
    for (const char* dir : {"/var/lock", "/run/lock"}) {
        QFile lock(QString::fromLatin1(dir) + QStringLiteral("/LCK..") + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = lock.read(64).simplified();
        const qint64 pid = text.split(' ').value(0).toLongLong();
        if (pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
            return pid;
    }
    return 0;
}

class PosixSerialDevice final : public SerialDevice {
public:
    ~PosixSerialDevice() override { Close(); }

    bool Open(const QString& path) override
    {
        Close();
        const QByteArray native = QFile::encodeName(path);
        // Non-blocking so that opening never waits for a carrier; poll()
        // gives every read and write its own bound.
        const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // A folder named in the port table is as little a line as a file.
            if (errno == EISDIR)
                return Fail(LinkError::NotSerial, QStringLiteral("not a serial device"));
            return FailErrno(errno, true);
        }
        // Only a terminal is a serial line: a mistyped port table that names
        // a plain file must not get commands written into it.
        if (!::isatty(fd)) {
            ::close(fd);
            return Fail(LinkError::NotSerial, QStringLiteral("not a serial device"));
        }
        // flock() keeps out every other open of the device, root's included
        // (TIOCEXCL does not bind root); it also keeps two instances of this
        // program apart.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return Fail(LinkError::Busy, QStringLiteral("in use by another program"));
            return FailErrno(err, true);
        }
        if (const qint64 owner = LiveLockOwner(path)) {
            ::close(fd);
            return Fail(LinkError::Busy,
                        QStringLiteral("locked by another program (process %1)").arg(owner));
        }
        // Programs that do not lock (a plain open of the device) are kept
        // out by the terminal's exclusive mode.
        ::ioctl(fd, TIOCEXCL);
        m_fd = fd;
        m_haveSettings = false;
        return Succeed();
    }

    void Close() override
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
    }

    bool IsOpen() const override { return m_fd >= 0; }

    bool PurgeTransmit() override { return Flush(TCOFLUSH); }
    bool PurgeReceive() override { return Flush(TCIFLUSH); }

    bool ReadLineSettings(LineSettings* settings) override
    {
        if (!CheckOpen())
            return false;
        termios t {};
        if (::tcgetattr(m_fd, &t) != 0)
            return FailErrno(errno, false);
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
            return Fail(LinkError::Io, QStringLiteral("baud rate %1 not supported").arg(s.baudRate));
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
            return FailErrno(errno, false);
        // tcsetattr() succeeds when any part was taken: check the parts that matter.
        termios check {};
        if (::tcgetattr(m_fd, &check) != 0)
            return FailErrno(errno, false);
        if (::cfgetospeed(&check) != speed || (check.c_iflag & (IXON | IXOFF))
            || (check.c_lflag & (ICANON | ECHO)) || (check.c_cflag & CSIZE) != (t.c_cflag & CSIZE))
            return Fail(LinkError::Io, QStringLiteral("the device did not take the line settings"));
        m_termios = check;
        return Succeed();
    }

    bool SetReadTimeouts(int multiplierMs, int constantMs) override
    {
        if (!CheckOpen())
            return false;
        m_readTimeoutMs = multiplierMs + constantMs; // every read asks for one byte
        return Succeed();
    }

    bool SetDtr(bool on) override { return SetModemLine(TIOCM_DTR, on); }
    bool SetRts(bool on) override { return SetModemLine(TIOCM_RTS, on); }

    bool ReadByte(std::uint8_t* byte, bool* got) override
    {
        *got = false;
        if (!CheckOpen())
            return false;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_readTimeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            const int waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            pollfd p {m_fd, POLLIN, 0};
            const int r = ::poll(&p, 1, waitMs);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return FailErrno(errno, false);
            }
            if (r == 0)
                return Succeed(); // time-out: no byte
            if (p.revents & POLLIN) {
                const ssize_t n = ::read(m_fd, byte, 1);
                if (n == 1) {
                    *got = true;
                    return Succeed();
                }
                if (n == 0)
                    return Fail(LinkError::Gone, QStringLiteral("the line was hung up"));
                if (errno == EAGAIN || errno == EINTR) {
                    if (waitMs == 0)
                        return Succeed();
                    continue;
                }
                return FailErrno(errno, false);
            }
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
                return Fail(LinkError::Gone, QStringLiteral("the line was hung up"));
        }
    }

    bool Write(const QByteArray& data, qint64* written) override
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
                return FailErrno(errno, false);
            const auto stalled = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress);
            const int waitMs = WriteStallLimitMs - static_cast<int>(stalled.count());
            if (waitMs <= 0)
                return Fail(LinkError::Timeout, QStringLiteral("the line takes no more data"));
            pollfd p {m_fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, waitMs);
            if (r < 0 && errno != EINTR)
                return FailErrno(errno, false);
            if (r > 0 && !(p.revents & POLLOUT) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return Fail(LinkError::Gone, QStringLiteral("the line was hung up"));
        }
        return Succeed();
    }

private:
    bool CheckOpen()
    {
        if (m_fd >= 0)
            return true;
        return Fail(LinkError::Io, QStringLiteral("the port is not open"));
    }

    bool FailErrno(int err, bool opening)
    {
        return Fail(MapErrno(err, opening), ErrnoText(err));
    }

    bool Flush(int queue)
    {
        if (!CheckOpen())
            return false;
        if (::tcflush(m_fd, queue) != 0)
            return FailErrno(errno, false);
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
            return FailErrno(errno, false);
        }
        return Succeed();
    }

    int m_fd = -1;
    termios m_termios {};
    bool m_haveSettings = false;
    // Until ConfigurePort sets them, reads use the same bound, so no read
    // ever blocks for good.
    int m_readTimeoutMs = 105;
};

} // namespace

std::unique_ptr<SerialDevice> SerialDevice::CreatePlatform()
{
    return std::make_unique<PosixSerialDevice>();
}
