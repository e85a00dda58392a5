// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/console.h"

Console::Console(int width, int height)
    : m_width(width), m_height(height)
{
    m_buffers.emplace(MainOutput, ConsoleScreenBuffer(m_width, m_height));
}

Console::~Console() = default;

void Console::SetObserver(std::function<void(Event)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void Console::Notify(Event event) const
{
    std::function<void(Event)> observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_observer;
    }
    if (observer)
        observer(event);
}

bool Console::FailLocked(int code)
{
    m_lastError = code;
    return false;
}

ConsoleScreenBuffer* Console::BufferLocked(ConsoleHandle output)
{
    if (!m_allocated)
        return nullptr;
    const auto it = m_buffers.find(output);
    return it == m_buffers.end() ? nullptr : &it->second;
}

void Console::UpdateSignalLocked()
{
    if (!m_input.empty() || m_closeRequested)
        m_signal.Raise();
    else
        m_signal.Clear();
}

bool Console::Allocate()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_allocated)
            return FailLocked(ConsoleErrorAccessDenied);
        m_allocated = true;
        m_mode = ConsoleDefaultInputMode;
        m_buffers.clear();
        m_buffers.emplace(MainOutput, ConsoleScreenBuffer(m_width, m_height));
        m_active = MainOutput;
        m_nextHandle = MainOutput + 1;
        m_input.clear();
        m_closeRequested = false;
        UpdateSignalLocked();
    }
    Notify(Event::Allocated);
    return true;
}

bool Console::Free()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_allocated)
            return FailLocked(ConsoleErrorInvalidHandle);
        m_allocated = false;
        m_input.clear();
        m_closeRequested = false;
        UpdateSignalLocked();
    }
    Notify(Event::Freed);
    return true;
}

bool Console::IsAllocated() const
{
    std::lock_guard lock(m_mutex);
    return m_allocated;
}

int Console::LastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool Console::GetStandardHandles(ConsoleHandle* input, ConsoleHandle* output)
{
    std::lock_guard lock(m_mutex);
    if (!m_allocated)
        return FailLocked(ConsoleErrorInvalidHandle);
    *input = InputHandle;
    *output = MainOutput;
    return true;
}

bool Console::GetMode(ConsoleHandle input, quint32* mode)
{
    std::lock_guard lock(m_mutex);
    if (!m_allocated || input != InputHandle)
        return FailLocked(ConsoleErrorInvalidHandle);
    *mode = m_mode;
    return true;
}

bool Console::SetMode(ConsoleHandle input, quint32 mode)
{
    std::lock_guard lock(m_mutex);
    if (!m_allocated || input != InputHandle)
        return FailLocked(ConsoleErrorInvalidHandle);
    m_mode = mode;
    return true;
}

ConsoleHandle Console::CreateScreenBuffer()
{
    std::lock_guard lock(m_mutex);
    if (!m_allocated) {
        FailLocked(ConsoleErrorInvalidHandle);
        return ConsoleInvalidHandle;
    }
    const ConsoleHandle handle = m_nextHandle++;
    m_buffers.emplace(handle, ConsoleScreenBuffer(m_width, m_height));
    return handle;
}

bool Console::SetActiveScreenBuffer(ConsoleHandle output)
{
    {
        std::lock_guard lock(m_mutex);
        if (!BufferLocked(output))
            return FailLocked(ConsoleErrorInvalidHandle);
        m_active = output;
    }
    Notify(Event::Changed);
    return true;
}

bool Console::GetScreenBufferInfo(ConsoleHandle output, ConsoleScreenBufferInfo* info)
{
    std::lock_guard lock(m_mutex);
    const ConsoleScreenBuffer* buffer = BufferLocked(output);
    if (!buffer)
        return FailLocked(ConsoleErrorInvalidHandle);
    *info = ConsoleScreenBufferInfo{buffer->Width(), buffer->Height(), buffer->Cursor(),
                                    buffer->TextAttribute()};
    return true;
}

template <typename Change>
bool Console::ChangeBuffer(ConsoleHandle output, Change change)
{
    {
        std::lock_guard lock(m_mutex);
        ConsoleScreenBuffer* buffer = BufferLocked(output);
        if (!buffer)
            return FailLocked(ConsoleErrorInvalidHandle);
        if (!change(*buffer))
            return FailLocked(ConsoleErrorInvalidParameter);
    }
    Notify(Event::Changed);
    return true;
}

bool Console::SetCursorPosition(ConsoleHandle output, ConsoleCoord at)
{
    return ChangeBuffer(output, [at](ConsoleScreenBuffer& buffer) { return buffer.SetCursorPosition(at); });
}

bool Console::SetTextAttribute(ConsoleHandle output, quint8 attribute)
{
    std::lock_guard lock(m_mutex);
    ConsoleScreenBuffer* buffer = BufferLocked(output);
    if (!buffer)
        return FailLocked(ConsoleErrorInvalidHandle);
    buffer->SetTextAttribute(attribute);
    return true;
}

bool Console::Write(ConsoleHandle output, const QByteArray& bytes)
{
    int bells = 0;
    if (!ChangeBuffer(output, [&bytes, &bells](ConsoleScreenBuffer& buffer) {
            bells = buffer.Write(bytes);
            return true;
        }))
        return false;
    for (int i = 0; i < bells; ++i)
        Notify(Event::Bell);
    return true;
}

bool Console::EditScreenBuffer(ConsoleHandle output, const std::function<int(ConsoleScreenBuffer&)>& edit)
{
    int bells = 0;
    if (!ChangeBuffer(output, [&edit, &bells](ConsoleScreenBuffer& buffer) {
            bells = edit(buffer);
            return true;
        }))
        return false;
    for (int i = 0; i < bells; ++i)
        Notify(Event::Bell);
    return true;
}

bool Console::FillOutputCharacter(ConsoleHandle output, quint8 character, int length,
                                  ConsoleCoord start, int* written)
{
    return ChangeBuffer(output, [&](ConsoleScreenBuffer& buffer) {
        return buffer.FillCharacter(character, length, start, written);
    });
}

bool Console::FillOutputAttribute(ConsoleHandle output, quint8 attribute, int length,
                                  ConsoleCoord start, int* written)
{
    return ChangeBuffer(output, [&](ConsoleScreenBuffer& buffer) {
        return buffer.FillAttribute(attribute, length, start, written);
    });
}

bool Console::ScrollScreenBuffer(ConsoleHandle output, const ConsoleRect& scroll,
                                 const ConsoleRect* clip, ConsoleCoord destination, ConsoleCell fill)
{
    return ChangeBuffer(output, [&](ConsoleScreenBuffer& buffer) {
        return buffer.Scroll(scroll, clip, destination, fill);
    });
}

void Console::PushInput(const ConsoleInputEvent& event)
{
    std::lock_guard lock(m_mutex);
    if (!m_allocated)
        return;
    m_input.push_back(event);
    UpdateSignalLocked();
}

void Console::RequestClose()
{
    std::lock_guard lock(m_mutex);
    if (!m_allocated)
        return;
    m_closeRequested = true;
    UpdateSignalLocked();
}

bool Console::CloseRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_closeRequested;
}

bool Console::PeekInput(ConsoleInputEvent* event)
{
    std::lock_guard lock(m_mutex);
    if (m_input.empty())
        return false;
    *event = m_input.front();
    return true;
}

bool Console::ReadInput(ConsoleInputEvent* event)
{
    std::lock_guard lock(m_mutex);
    if (m_input.empty())
        return false;
    *event = m_input.front();
    m_input.pop_front();
    UpdateSignalLocked();
    return true;
}

bool Console::FlushInput(ConsoleHandle input)
{
    std::lock_guard lock(m_mutex);
    if (!m_allocated || input != InputHandle)
        return FailLocked(ConsoleErrorInvalidHandle);
    m_input.clear();
    UpdateSignalLocked();
    return true;
}

ConsoleHandle Console::ActiveScreenBuffer() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

ConsoleScreenBuffer Console::Snapshot(ConsoleHandle output) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_buffers.find(output);
    return it == m_buffers.end() ? ConsoleScreenBuffer(m_width, m_height) : it->second;
}

ConsoleScreenBuffer Console::ActiveSnapshot() const
{
    return Snapshot(ActiveScreenBuffer());
}
