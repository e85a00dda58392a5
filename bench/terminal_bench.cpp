// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal against `cat`: 1 MiB of text lines from a pseudo-terminal,
// once read by cat into /dev/null and once received by the terminal utility
// onto its screen model, side by side in one run. Prints the ratio; the
// terminal's goal is at most 2 times what cat takes.
// Run: build/<preset>/bin/bench_terminal [ROUNDS]

#include "link/port_table.h"
#include "tools/console.h"
#include "tools/terminal_utility.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int LineBytes = 64;
constexpr int StreamBytes = 1 << 20;
constexpr int Lines = StreamBytes / LineBytes;

QByteArray Line(int i)
{
    QByteArray line = "L" + QByteArray::number(i).rightJustified(7, '0') + ' ';
    line += QByteArray(LineBytes - 2 - int(line.size()), 'x');
    return line + "\r\n";
}

QByteArray Stream()
{
    QByteArray all;
    all.reserve(StreamBytes);
    for (int i = 0; i < Lines; ++i)
        all += Line(i);
    return all;
}

struct Pty {
    int master = -1;
    QString slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        slave = QString::fromLocal8Bit(::ptsname(master));
        // Raw from the start, as the terminal makes it too.
        const int fd = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        termios t {};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
        ::close(fd);
    }
    ~Pty() { ::close(master); }
    // The master reports a hang-up until somebody holds the slave open.
    bool SlaveHeld() const
    {
        pollfd p {master, POLLOUT, 0};
        return ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
    }
    void WaitHeld() const
    {
        while (!SlaveHeld())
            std::this_thread::sleep_for(1ms);
    }
    void WriteAll(const QByteArray& data) const
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(master, data.constData() + done, size_t(data.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                std::abort();
        }
    }
};

double CatSeconds(const QByteArray& stream)
{
    Pty pty;
    const QByteArray command = "exec cat < " + pty.slave.toLocal8Bit() + " > /dev/null";
    const char* argv[] = {"sh", "-c", command.constData(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        std::abort();
    pty.WaitHeld();
    std::this_thread::sleep_for(50ms);
    // A descriptor of our own on the slave, to see its input queue empty.
    const int probe = ::open(pty.slave.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    const auto start = Clock::now();
    pty.WriteAll(stream);
    for (int empty = 0; empty < 2;) {
        int waiting = 0;
        ::ioctl(probe, FIONREAD, &waiting);
        empty = waiting == 0 ? empty + 1 : 0;
        if (empty < 2)
            std::this_thread::sleep_for(100us);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(probe);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return seconds;
}

double TerminalSeconds(const QByteArray& stream, bool* complete)
{
    Pty pty;
    QString error;
    PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=") + pty.slave, &error));
    Console console;
    TerminalHost host;
    host.log = [](const QString& line) { std::fprintf(stderr, "terminal: %s\n", qPrintable(line)); };
    TerminalUtility terminal(host, console);
    std::thread run([&] { terminal.Run(); });
    pty.WaitHeld();
    std::this_thread::sleep_for(50ms);

    const int last = console.Height() - 2; // the row the last line ends on
    const QByteArray lastLine = Line(Lines - 1).left(LineBytes - 2);
    const auto start = Clock::now();
    pty.WriteAll(stream);
    while (console.Snapshot(console.MainScreenBuffer()).RowText(last).left(LineBytes - 2) != lastLine)
        std::this_thread::sleep_for(100us);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // Without loss: every row of the terminal area holds the lines in order.
    const ConsoleScreenBuffer screen = console.Snapshot(console.MainScreenBuffer());
    *complete = true;
    for (int row = TerminalUtility::HeaderRows; row <= last; ++row)
        if (screen.RowText(row).left(LineBytes - 2) != Line(Lines - 1 - (last - row)).left(LineBytes - 2))
            *complete = false;
    console.PushInput(ConsoleInputEvent::KeyPress('q', true));
    run.join();
    return seconds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QByteArray stream = Stream();
    std::vector<double> cat;
    std::vector<double> term;
    bool allComplete = true;
    for (int i = 0; i < rounds; ++i) {
        cat.push_back(CatSeconds(stream));
        bool complete = false;
        term.push_back(TerminalSeconds(stream, &complete));
        allComplete = allComplete && complete;
    }
    const double ratio = Median(term) / Median(cat);
    std::printf("terminal vs cat, 1 MiB from a pseudo-terminal, median of %d rounds: ratio %.2f "
                "(terminal %.3f s, cat %.3f s; goal: ratio <= 2)%s\n",
                rounds, ratio, Median(term), Median(cat), allComplete ? "" : "; LINES LOST");
    return allComplete ? 0 : 1;
}
