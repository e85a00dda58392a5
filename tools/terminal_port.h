#pragma once

#include <QString>

#include <memory>

struct termios;

// The terminal's own serial handle: opened for reading and writing,
// exclusively, with no flow control; bytes go out and come in one at a time.
// Every call that fails records the system's error code in LastError().
class TerminalPort {
public:
    enum class Ready { None = 0, Console = 1, Port = 2, Both = 3 };

    TerminalPort();
    ~TerminalPort();
    TerminalPort(const TerminalPort&) = delete;
    TerminalPort& operator=(const TerminalPort&) = delete;

    bool Open(const QString& devicePath);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Reads return as soon as one byte has arrived, however long that takes.
    bool SetZeroTimeouts();
    // The line settings as the driver reports them, then 115200 8N1 raw with
    // no flow control written back.
    bool ReadLineSettings();
    bool WriteLineSettings();
    void SetDtr(bool on);
    void SetRts(bool on);

    // Waits for the console's input descriptor or a received byte, at most
    // timeoutMs; false on a failed wait. *ready tells which are ready.
    bool Wait(int consoleDescriptor, int timeoutMs, Ready* ready);
    enum class Read { Byte, Nothing, Failed };
    // Takes the received byte; Failed when the line failed or hung up.
    Read ReadByte(quint8* byte);
    // Hands one byte to the driver and waits until it has taken it.
    bool WriteByte(quint8 byte);

    int LastError() const { return m_error; }
    // The system's text for an error code.
    static QString ErrorText(int code);

private:
    bool Fail(int code);
    void SetModemLine(int line, bool on);

    int m_fd = -1;
    int m_error = 0;
    std::unique_ptr<termios> m_settings; // as the driver reported them
};
