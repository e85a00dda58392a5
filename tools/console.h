// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/console_input_signal.h"
#include "tools/console_screen_buffer.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

// One console input record: a key press or release, or one of the events a
// terminal takes and drops.
struct ConsoleInputEvent {
    enum class Type { Key, Mouse, Focus, Size };
    Type type = Type::Key;
    bool keyDown = false;
    quint8 character = 0; // 0: the key carries no character
    bool alt = false;     // a left or right Alt key is held

    static ConsoleInputEvent KeyPress(quint8 character, bool alt = false)
    {
        return ConsoleInputEvent{Type::Key, true, character, alt};
    }
};

using ConsoleHandle = int;
inline constexpr ConsoleHandle ConsoleInvalidHandle = 0;

// Console input modes that the terminal clears to get every key unprocessed.
inline constexpr quint32 ConsoleProcessedInput = 0x0001;
inline constexpr quint32 ConsoleLineInput = 0x0002;
inline constexpr quint32 ConsoleEchoInput = 0x0004;
inline constexpr quint32 ConsoleDefaultInputMode = 0x0007;

struct ConsoleScreenBufferInfo {
    int width = 0;
    int height = 0;
    ConsoleCoord cursor;
    quint8 attribute = 0;
};

// A text console shared between the code that drives it (the terminal, on
// its own thread) and the window that shows it: allocation, the input queue,
// screen buffers with the active one, and change notifications. Every call
// locks; a failing call records its system error code in LastError().
class Console {
public:
    enum class Event { Allocated, Freed, Changed, Bell };

    explicit Console(int width = ConsoleDefaultWidth, int height = ConsoleDefaultHeight);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Called outside the lock on the thread that caused the event.
    void SetObserver(std::function<void(Event)> observer);

    bool Allocate();  // fails with access denied while allocated
    bool Free();      // fails with an invalid handle when not allocated
    bool IsAllocated() const;
    int LastError() const;

    bool GetStandardHandles(ConsoleHandle* input, ConsoleHandle* output);
    bool GetMode(ConsoleHandle input, quint32* mode);
    bool SetMode(ConsoleHandle input, quint32 mode);

    ConsoleHandle CreateScreenBuffer();
    bool SetActiveScreenBuffer(ConsoleHandle output);
    bool GetScreenBufferInfo(ConsoleHandle output, ConsoleScreenBufferInfo* info);
    bool SetCursorPosition(ConsoleHandle output, ConsoleCoord at);
    bool SetTextAttribute(ConsoleHandle output, quint8 attribute);
    bool Write(ConsoleHandle output, const QByteArray& bytes);
    bool FillOutputCharacter(ConsoleHandle output, quint8 character, int length, ConsoleCoord start,
                             int* written = nullptr);
    bool FillOutputAttribute(ConsoleHandle output, quint8 attribute, int length, ConsoleCoord start,
                             int* written = nullptr);
    bool ScrollScreenBuffer(ConsoleHandle output, const ConsoleRect& scroll, const ConsoleRect* clip,
                            ConsoleCoord destination, ConsoleCell fill);
    // Runs edit on the buffer under one lock and tells the observer once (and
    // rings the bell as often as edit returns): a long run of output costs
    // one call instead of several per byte.
    bool EditScreenBuffer(ConsoleHandle output, const std::function<int(ConsoleScreenBuffer&)>& edit);

    // Input: the window pushes, the terminal peeks and reads.
    void PushInput(const ConsoleInputEvent& event);
    // The window asks to close: stays pending (a flush keeps it) until Free.
    void RequestClose();
    bool CloseRequested() const;
    bool PeekInput(ConsoleInputEvent* event);  // false when the queue is empty
    bool ReadInput(ConsoleInputEvent* event);
    bool FlushInput(ConsoleHandle input);
    // Polls readable while input or a close request is pending.
    std::intptr_t InputWaitDescriptor() const { return m_signal.WaitDescriptor(); }

    // What the window paints; the last content stays readable after Free.
    ConsoleHandle ActiveScreenBuffer() const;
    ConsoleHandle MainScreenBuffer() const { return MainOutput; }
    ConsoleScreenBuffer Snapshot(ConsoleHandle output) const;
    ConsoleScreenBuffer ActiveSnapshot() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    static constexpr ConsoleHandle InputHandle = 1;
    static constexpr ConsoleHandle MainOutput = 2;

    ConsoleScreenBuffer* BufferLocked(ConsoleHandle output);
    // Runs change on the buffer under the lock (false from it: invalid
    // parameter), then tells the observer the screen changed.
    template <typename Change>
    bool ChangeBuffer(ConsoleHandle output, Change change);
    bool FailLocked(int code);
    void UpdateSignalLocked();
    void Notify(Event event) const;

    const int m_width;
    const int m_height;
    mutable std::mutex m_mutex;
    std::function<void(Event)> m_observer;
    bool m_allocated = false;
    int m_lastError = 0;
    quint32 m_mode = ConsoleDefaultInputMode;
    std::map<ConsoleHandle, ConsoleScreenBuffer> m_buffers;
    ConsoleHandle m_active = MainOutput;
    ConsoleHandle m_nextHandle = MainOutput + 1;
    std::deque<ConsoleInputEvent> m_input;
    bool m_closeRequested = false;
    ConsoleInputSignal m_signal;
};
