#pragma once

// A waitable flag for the console's input queue: a descriptor that polls
// readable while raised, so the terminal can wait on its port and on the
// keyboard at once.
class ConsoleInputSignal {
public:
    ConsoleInputSignal();
    ~ConsoleInputSignal();
    ConsoleInputSignal(const ConsoleInputSignal&) = delete;
    ConsoleInputSignal& operator=(const ConsoleInputSignal&) = delete;

    void Raise();
    void Clear();
    int WaitDescriptor() const { return m_read; }

private:
    int m_read = -1;
    int m_write = -1;
    bool m_raised = false;
};
