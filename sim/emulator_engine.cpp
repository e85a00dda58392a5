// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulator_engine.h"

#include "sim/emulator_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char XonByte = 0x11;
constexpr char XoffByte = 0x13;
constexpr char AckByte = 0x06;
constexpr char NakByte = 0x15;

// Pause before the first XON after a reply without line end: longer than
// one read time-out of the program (105 ms).
constexpr int UnendedReplyPauseMs = 250;

// One byte on a 115200 baud 8N1 line: start bit, 8 data bits, stop bit.
constexpr std::chrono::nanoseconds WireByteTime(10 * 1000000000LL / 115200);

} // namespace

EmulatorEngine::EmulatorEngine(const EmulatorOptions& options)
    : m_options(options)
{
    m_memory = options.memory.isEmpty() ? EquipmentEmulator::DefaultMemory(options.modelName) : options.memory;
    if (m_memory.size() < EmulatorMemorySize)
        m_memory.append(QByteArray(EmulatorMemorySize - m_memory.size(), char(0xFF)));
    m_memory.truncate(EmulatorMemorySize);
}

EmulatorEngine::~EmulatorEngine()
{
    Stop();
}

bool EmulatorEngine::Start(QString* error)
{
    const auto fail = [this, error](const QString& what) {
        const int err = errno;
        if (error)
            *error = QStringLiteral("cannot create the pseudo-terminal: %1: %2")
                         .arg(what, QString::fromLocal8Bit(std::strerror(err)));
        CloseAll();
        return false;
    };
    if (m_running.load())
        return true;
    m_stop = false;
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
    if (m_options.rawLine) {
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
    m_commandCount = 0;
    m_writeCount = 0;
    m_readCount = 0;
    m_reader.Reset();
    m_running = true;
    m_thread = std::thread(&EmulatorEngine::Serve, this);
    return true;
}

void EmulatorEngine::Stop()
{
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &b, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    CloseAll();
    m_running = false;
}

void EmulatorEngine::CloseAll()
{
    for (int* fd : {&m_master, &m_slaveKeep, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

QByteArray EmulatorEngine::Memory() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory;
}

void EmulatorEngine::SetMemory(const QByteArray& memory)
{
    QByteArray image = memory.left(EmulatorMemorySize);
    if (image.size() < EmulatorMemorySize)
        image.append(QByteArray(EmulatorMemorySize - image.size(), char(0xFF)));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_memory = image;
}

QList<QByteArray> EmulatorEngine::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void EmulatorEngine::ClearCommands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

bool EmulatorEngine::WaitForCommands(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_commandArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_commands.size() >= count; });
}

void EmulatorEngine::SetFaults(const EmulatorFaults& faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_options.faults = faults;
}

EmulatorFaults EmulatorEngine::Faults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_options.faults;
}

EmulatorOptions EmulatorEngine::Options() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_options;
}

void EmulatorEngine::Serve()
{
    m_nextXon = Clock::now();
    m_pacedUntil = Clock::now();
    m_rxUntil = Clock::now();
    char buffer[512];
    while (!m_stop.load()) {
        const EmulatorFaults faults = Faults();
        const bool silent = faults.silentAfter >= 0 && m_commandCount >= faults.silentAfter;
        const bool garbage = !silent
                             && ((faults.garbageAfter >= 0 && m_commandCount >= faults.garbageAfter)
                                 || (faults.xonFloodAfter >= 0 && m_commandCount >= faults.xonFloodAfter));
        int timeoutMs = 50;
        if (!silent && !garbage) {
            const auto untilXon = std::chrono::duration_cast<std::chrono::milliseconds>(m_nextXon - Clock::now());
            timeoutMs = static_cast<int>(std::clamp<long long>(untilXon.count(), 0, 50));
        }
        pollfd fds[2] = {{m_master, short(POLLIN | (garbage ? POLLOUT : 0)), 0}, {m_wake[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0 && errno != EINTR)
            break;
        if (m_stop.load() || (fds[1].revents & POLLIN))
            break;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            // On a paced line the program's bytes take their time too: a
            // command is answered no sooner than its last byte could have
            // arrived at 115200 baud.
            const Clock::time_point rxStart = std::max(Clock::now(), m_rxUntil);
            if (faults.wirePacing && n > 0)
                m_rxUntil = rxStart + WireByteTime * n;
            QList<CommandLine> lines;
            if (n > 0)
                m_reader.Feed(buffer, n, &lines);
            for (const CommandLine& line : lines) {
                if (faults.wirePacing)
                    m_pacedUntil = std::max<Clock::time_point>(m_pacedUntil, rxStart + WireByteTime * line.end);
                HandleLine(line);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            SleepMs(10); // nobody on the line for a moment
        }
        // The command just handled may have started a fault.
        const EmulatorFaults now = Faults();
        if (now.silentAfter >= 0 && m_commandCount >= now.silentAfter)
            continue;
        if (now.garbageAfter >= 0 && m_commandCount >= now.garbageAfter)
            StreamGarbage();
        else if (now.xonFloodAfter >= 0 && m_commandCount >= now.xonFloodAfter)
            StreamXons();
        else if (Clock::now() >= m_nextXon)
            SendIdleXon();
    }
}

void EmulatorEngine::HandleLine(const CommandLine& line)
{
    const QByteArray& command = line.command;
    ++m_commandCount;
    // The log shows a command once the equipment has acted on it.
    const auto logCommand = [this, &command] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.append(command);
        }
        m_commandArrived.notify_all();
    };

    const EmulatorFaults faults = Faults();
    if ((faults.silentAfter >= 0 && m_commandCount > faults.silentAfter)
        || (faults.garbageAfter >= 0 && m_commandCount > faults.garbageAfter)
        || (faults.xonFloodAfter >= 0 && m_commandCount > faults.xonFloodAfter)) {
        logCommand();
        return;
    }
    bool hasReply = false;
    QByteArray reply;
    const bool accepted = !line.overflow && Execute(command, &hasReply, &reply);
    logCommand();
    const bool memoryRead = command.startsWith("*?E2P");
    if (memoryRead)
        ++m_readCount;
    const bool bend = memoryRead && faults.replyFault != ReplyFault::None
                      && (faults.replyFaultAt <= 0
                          || (m_readCount >= faults.replyFaultAt
                              && (faults.replyFaultReads <= 0 || m_readCount < faults.replyFaultAt + faults.replyFaultReads)));
    CommandOutcome outcome;
    outcome.accepted = accepted;
    outcome.hasReply = hasReply;
    outcome.reply = reply;
    for (const AnswerPart& part : AnswerParts(outcome, faults, bend, Options().xonIntervalMs)) {
        if (part.pauseMs > 0)
            SleepMs(part.pauseMs);
        if (m_stop.load() || !Send(part.bytes))
            return;
    }
    if (accepted && hasReply && faults.noLineEnd) {
        // Let the reader's wait for the line end time out once before the
        // next XON, so the XON does not run on as part of the reply.
        m_nextXon = Clock::now() + std::chrono::milliseconds(UnendedReplyPauseMs);
        return;
    }
    m_nextXon = Clock::now(); // ready for the next command at once
}

bool EmulatorEngine::Execute(const QByteArray& command, bool* hasReply, QByteArray* reply)
{
    const EmulatorOptions options = Options();
    std::lock_guard<std::mutex> lock(m_mutex);
    CommandOutcome outcome = ExecuteCommand(command, options, &m_memory, &m_writeCount);
    *hasReply = outcome.hasReply;
    *reply = std::move(outcome.reply);
    return outcome.accepted;
}

bool EmulatorEngine::WaitWritable(int timeoutMs)
{
    pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
    const int r = ::poll(fds, 2, timeoutMs);
    if (r < 0)
        return errno == EINTR && !m_stop.load();
    return !m_stop.load() && !(fds[1].revents & POLLIN);
}

bool EmulatorEngine::Send(const QByteArray& bytes)
{
    if (Faults().wirePacing)
        return SendPaced(bytes);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        if (!WaitWritable(100))
            return false;
    }
    return true;
}

bool EmulatorEngine::SendPaced(const QByteArray& bytes)
{
    // Bytes leave on a fixed schedule from the end of the previous output,
    // several at a time when the thread woke late, so the average rate is
    // the wire's even where sleeps are coarse.
    const Clock::time_point start = std::max(Clock::now(), m_pacedUntil);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (m_stop.load())
            return false;
        const Clock::time_point due = start + sent * WireByteTime;
        const Clock::time_point now = Clock::now();
        if (now < due) {
            std::this_thread::sleep_until(due);
            continue;
        }
        const qsizetype ready = std::min<qsizetype>(bytes.size(), (now - start) / WireByteTime + 1);
        const qsizetype n = ready - sent;
        const ssize_t w = ::write(m_master, bytes.constData() + sent, static_cast<size_t>(n));
        if (w > 0) {
            sent += w;
        } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        } else if (w < 0 && errno == EAGAIN && !WaitWritable(100)) {
            return false;
        }
    }
    m_pacedUntil = start + bytes.size() * WireByteTime;
    return true;
}

void EmulatorEngine::SendIdleXon()
{
    m_nextXon = Clock::now() + std::chrono::milliseconds(std::max(1, Options().xonIntervalMs));
    // Nobody may be reading: an XON that does not fit is simply not sent.
    const char b = XonByte;
    [[maybe_unused]] const ssize_t n = ::write(m_master, &b, 1);
}

void EmulatorEngine::StreamGarbage()
{
    QByteArray chunk;
    const bool paced = Faults().wirePacing;
    const int size = paced ? 64 : 512;
    while (chunk.size() < size) {
        // xorshift32: cheap bytes, none of them a handshake byte.
        m_garbageSeed ^= m_garbageSeed << 13;
        m_garbageSeed ^= m_garbageSeed >> 17;
        m_garbageSeed ^= m_garbageSeed << 5;
        const char c = static_cast<char>(m_garbageSeed & 0xFF);
        if (c == XonByte || c == XoffByte || c == AckByte || c == NakByte)
            continue;
        chunk.append(c);
    }
    if (paced) {
        SendPaced(chunk);
        return;
    }
    [[maybe_unused]] const ssize_t n = ::write(m_master, chunk.constData(), static_cast<size_t>(chunk.size()));
}

void EmulatorEngine::StreamXons()
{
    // A line stuck saying "ready": XON after XON, as fast as the line takes them.
    const bool paced = Faults().wirePacing;
    const QByteArray chunk(paced ? 64 : 512, XonByte);
    if (paced) {
        SendPaced(chunk);
        return;
    }
    [[maybe_unused]] const ssize_t n = ::write(m_master, chunk.constData(), static_cast<size_t>(chunk.size()));
}

void EmulatorEngine::SleepMs(int ms)
{
    pollfd p {m_wake[0], POLLIN, 0};
    ::poll(&p, 1, ms);
}
