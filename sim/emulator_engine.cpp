// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulator_engine.h"

#include "sim/emulator_commands.h"

#include <algorithm>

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
    if (m_running.load())
        return true;
    m_stop = false;
    // A pseudo-terminal where the platform has them, unless a loopback line
    // is asked for; a loopback line everywhere else.
    m_transport = m_options.loopback ? nullptr : EmulatorTransport::CreatePseudoTerminal();
    if (!m_transport)
        m_transport = EmulatorTransport::CreateLoopback();
    if (!m_transport->Open(m_options.rawLine, error)) {
        m_transport.reset();
        return false;
    }
    m_devicePath = m_transport->DevicePath();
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
    if (m_transport)
        m_transport->Wake();
    if (m_thread.joinable())
        m_thread.join();
    if (m_transport)
        m_transport->Close();
    m_running = false;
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
        const EmulatorTransport::Ready ready = m_transport->Wait(garbage, timeoutMs);
        if (ready.failed)
            break;
        if (m_stop.load() || ready.woken)
            break;
        if (ready.readable) {
            const qint64 n = m_transport->Read(buffer, sizeof buffer);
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
        } else if (ready.hungUp) {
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
    return m_transport->WaitWritable(timeoutMs) && !m_stop.load();
}

bool EmulatorEngine::Send(const QByteArray& bytes)
{
    if (Faults().wirePacing)
        return SendPaced(bytes);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_transport->Write(bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0)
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
        const qint64 w = m_transport->Write(bytes.constData() + sent, n);
        if (w > 0) {
            sent += w;
        } else if (w < 0) {
            return false;
        } else if (!WaitWritable(100)) {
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
    m_transport->Write(&b, 1);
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
    m_transport->Write(chunk.constData(), chunk.size());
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
    m_transport->Write(chunk.constData(), chunk.size());
}

void EmulatorEngine::SleepMs(int ms)
{
    m_transport->Sleep(ms);
}
