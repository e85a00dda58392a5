// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli's progress line: drawn on standard error when that is a
// terminal (here a pseudo-terminal), never into standard output, and not at
// all with --quiet.

#include "tests/cli_process.h"

#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TerminalRun {
    int exitCode = -1;
    QByteArray terminal; // what reached standard error, a terminal
    QByteArray out;      // standard output, a pipe
};

// Runs kestralin-cli in folder with standard error on a pseudo-terminal.
TerminalRun runOnTerminal(const QStringList& arguments, const QString& folder)
{
    TerminalRun run;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return run;
    int outPipe[2];
    if (::pipe(outPipe) != 0)
        return run;
    QList<QByteArray> bytes{QFile::encodeName(CliPath())};
    for (const QString& a : arguments)
        bytes << a.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray where = QFile::encodeName(folder);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::close(master);
        ::close(outPipe[0]);
        if (::chdir(where.constData()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(slave);
    ::close(outPipe[1]);
    // Read both until the program ends (the terminal reports an error then).
    pollfd fds[2] = {{master, POLLIN, 0}, {outPipe[0], POLLIN, 0}};
    QByteArray* sinks[2] = {&run.terminal, &run.out};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, CliProcessWaitMs) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, n);
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    for (const pollfd& f : fds) {
        if (f.fd >= 0)
            ::close(f.fd);
    }
    return run;
}

} // namespace

class CliProgressTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void progressOnATerminal()
    {
        const TerminalRun r = runOnTerminal({QStringLiteral("--demo"), QStringLiteral("receive"), QStringLiteral("a.pro")},
                                            m_dir.path());
        QCOMPARE(r.exitCode, 0);
        // The scan of the ports, then the transfer, redrawn in place.
        QVERIFY2(r.terminal.contains("\rDetecting COM1 [----------] 1/16 "), r.terminal.constData());
        QVERIFY2(r.terminal.contains("\rReceiving COM3 [#####-----] 35/69 "), r.terminal.constData());
        QVERIFY(r.terminal.contains("\rReceiving COM3 [##########] 69/69 "));
        // Taken away at the end: the shell's prompt starts on a clean line.
        QVERIFY(r.terminal.endsWith("\r\x1B[K"));
        // The log is untouched by it.
        QVERIFY(r.out.contains("file saved as a.pro"));
        QVERIFY(!r.out.contains("\x1B"));
        QVERIFY(!r.out.contains('\r'));
    }

    void noProgressWithQuiet()
    {
        const TerminalRun r = runOnTerminal({QStringLiteral("--demo"), QStringLiteral("--quiet"), QStringLiteral("send"),
                                             QStringLiteral("a.pro")},
                                            m_dir.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.terminal, QByteArray());
        QVERIFY(r.out.contains("processed 69 data lines of 78"));
    }
};

QTEST_GUILESS_MAIN(CliProgressTest)
#include "cli_progress_test.moc"
