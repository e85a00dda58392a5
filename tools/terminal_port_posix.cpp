#include "tools/terminal_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

TerminalPort::TerminalPort() = default;

TerminalPort::~TerminalPort()
{
    Close();
}

bool TerminalPort::Fail(int code)
{
    m_error = code;
    return false;
}

QString TerminalPort::ErrorText(int code)
{
    return QString::fromLocal8Bit(strerror(code));
}

bool TerminalPort::Open(const QString& devicePath)
{
    Close();
    if (devicePath.isEmpty())
        return Fail(ENOENT);
    const QByteArray path = devicePath.toLocal8Bit();
    int fd;
    do {
        fd = open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail(errno);
    if (!isatty(fd)) {
        close(fd);
        return Fail(ENOTTY);
    }
    // Exclusive: a second opener (another program, or the equipment link of
    // this one) gets "busy" instead of stealing bytes.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        return Fail(code);
    }
    ioctl(fd, TIOCEXCL);
    m_fd = fd;
    m_settings.reset();
    return true;
}

void TerminalPort::Close()
{
    if (m_fd < 0)
        return;
    ioctl(m_fd, TIOCNXCL);
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

bool TerminalPort::SetZeroTimeouts()
{
    // Non-blocking descriptor plus poll: a read is served when its byte is there.
    return IsOpen() || Fail(EBADF);
}

bool TerminalPort::ReadLineSettings()
{
    if (!IsOpen())
        return Fail(EBADF);
    termios settings{};
    if (tcgetattr(m_fd, &settings) != 0)
        return Fail(errno);
    m_settings = std::make_unique<termios>(settings);
    return true;
}

bool TerminalPort::WriteLineSettings()
{
    if (!IsOpen())
        return Fail(EBADF);
    termios settings = m_settings ? *m_settings : termios{};
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(m_fd, TCSANOW, &settings) != 0)
        return Fail(errno);
    return true;
}

void TerminalPort::SetModemLine(int line, bool on)
{
    // Lines a pseudo-terminal or a three-wire adapter lacks are no failure.
    if (IsOpen())
        ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

void TerminalPort::SetDtr(bool on)
{
    SetModemLine(TIOCM_DTR, on);
}

void TerminalPort::SetRts(bool on)
{
    SetModemLine(TIOCM_RTS, on);
}

bool TerminalPort::Wait(int consoleDescriptor, int timeoutMs, Ready* ready)
{
    using Clock = std::chrono::steady_clock;
    *ready = Ready::None;
    if (!IsOpen())
        return Fail(EBADF);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{consoleDescriptor, POLLIN, 0}, {m_fd, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int n = poll(fds, 2, int(std::max<long long>(left.count(), 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno);
        int flags = 0;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            flags |= int(Ready::Console);
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            flags |= int(Ready::Port);
        *ready = Ready(flags);
        return true;
    }
}

TerminalPort::Read TerminalPort::ReadByte(quint8* byte)
{
    if (!IsOpen()) {
        Fail(EBADF);
        return Read::Failed;
    }
    for (;;) {
        unsigned char c = 0;
        const ssize_t n = read(m_fd, &c, 1);
        if (n == 1) {
            *byte = c;
            return Read::Byte;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return Read::Nothing;
        // End of file on a terminal line: the other end hung up.
        Fail(n == 0 ? EIO : errno);
        return Read::Failed;
    }
}

bool TerminalPort::WriteByte(quint8 byte)
{
    if (!IsOpen())
        return Fail(EBADF);
    for (;;) {
        const unsigned char c = byte;
        const ssize_t n = write(m_fd, &c, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd fd{m_fd, POLLOUT, 0};
            if (poll(&fd, 1, -1) < 0 && errno != EINTR)
                return Fail(errno);
            if (fd.revents & (POLLERR | POLLHUP | POLLNVAL))
                return Fail(EIO);
            continue;
        }
        return Fail(n < 0 ? errno : EIO);
    }
}
