// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/loopback_line.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

constexpr QLatin1StringView Prefix("loopback:");

std::mutex g_registryMutex;
QHash<QString, std::weak_ptr<LoopbackLine>>& Registry()
{
    static QHash<QString, std::weak_ptr<LoopbackLine>> lines;
    return lines;
}
std::atomic<int> g_lastNumber {0};

int Index(LoopbackLine::Side side)
{
    return side == LoopbackLine::Side::Program ? 0 : 1;
}

LoopbackLine::Side Other(LoopbackLine::Side side)
{
    return side == LoopbackLine::Side::Program ? LoopbackLine::Side::Equipment : LoopbackLine::Side::Program;
}

} // namespace

LoopbackLine::LoopbackLine(QString name)
    : m_name(std::move(name))
{
}

LoopbackLine::~LoopbackLine() = default;

std::shared_ptr<LoopbackLine> LoopbackLine::Create()
{
    const QString name = Prefix + QString::number(++g_lastNumber);
    std::shared_ptr<LoopbackLine> line(new LoopbackLine(name));
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Registry().insert(name, line);
    return line;
}

std::shared_ptr<LoopbackLine> LoopbackLine::Find(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    std::shared_ptr<LoopbackLine> line = Registry().value(path).lock();
    return line && !line->Closed() ? line : nullptr;
}

bool LoopbackLine::IsLoopbackPath(const QString& path)
{
    return path.startsWith(Prefix);
}

qsizetype LoopbackLine::Write(Side from, const char* data, qsizetype size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return -1;
    std::deque<char>& queue = m_queue[Index(Other(from))];
    const qsizetype n = std::min<qsizetype>(size, QueueLimit - static_cast<qsizetype>(queue.size()));
    if (n <= 0)
        return 0;
    queue.insert(queue.end(), data, data + n);
    m_changed.notify_all();
    return n;
}

qsizetype LoopbackLine::Read(Side side, char* data, qsizetype max, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::deque<char>& queue = m_queue[Index(side)];
    const auto ready = [&] { return m_closed || !queue.empty() || (side == Side::Equipment && m_woken); };
    if (timeoutMs < 0)
        m_changed.wait(lock, ready);
    else if (timeoutMs > 0)
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    if (m_closed)
        return -1;
    const qsizetype n = std::min<qsizetype>(max, static_cast<qsizetype>(queue.size()));
    std::copy_n(queue.begin(), n, data);
    queue.erase(queue.begin(), queue.begin() + n);
    if (n > 0)
        m_changed.notify_all(); // room for the writer
    return n;
}

bool LoopbackLine::WaitReadable(Side side, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::deque<char>& queue = m_queue[Index(side)];
    const auto ready = [&] { return m_closed || !queue.empty() || (side == Side::Equipment && m_woken); };
    if (timeoutMs < 0)
        m_changed.wait(lock, ready);
    else
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    return m_closed || !queue.empty();
}

bool LoopbackLine::WaitWritable(Side from, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::deque<char>& queue = m_queue[Index(Other(from))];
    const auto ready = [&] {
        return m_closed || static_cast<qsizetype>(queue.size()) < QueueLimit || (from == Side::Equipment && m_woken);
    };
    m_changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), ready);
    return !m_closed && !(from == Side::Equipment && m_woken) && static_cast<qsizetype>(queue.size()) < QueueLimit;
}

void LoopbackLine::Purge(Side side)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue[Index(side)].clear();
    m_changed.notify_all();
}

bool LoopbackLine::AttachProgram()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || m_programAttached)
        return false;
    m_programAttached = true;
    return true;
}

void LoopbackLine::DetachProgram()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_programAttached = false;
}

bool LoopbackLine::ProgramAttached() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_programAttached;
}

void LoopbackLine::Wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

bool LoopbackLine::Woken() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_woken;
}

void LoopbackLine::Sleep(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return m_woken || m_closed; });
}

void LoopbackLine::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_queue[0].clear();
        m_queue[1].clear();
        m_changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Registry().remove(m_name);
}

bool LoopbackLine::Closed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}
