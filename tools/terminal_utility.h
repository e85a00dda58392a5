// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/console.h"
#include "tools/terminal_host.h"

#include "base/settings.h"
#include "link/serial_device.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The serial terminal on a text console: a fixed header with the port, the
// line settings and the three switches, then every typed character to the
// port and every received byte to the screen until Alt+Q. Draws on the
// console model only; runs on whatever thread calls Run.
//
// Choices made here:
// - Port names go through PortTable::Current(); only "COM1".."COM16" (any
//   case) are port names, so COM10 and above open like the others. A stored
//   or detected name that is not one of them, or is longer than 15
//   characters, becomes "COM1" with a log line. A port that cannot be opened
//   gets, after the "[COMn] In CreateFile -> Error number: %d" line, one
//   line naming the device and the system's reason (or that no device is
//   mapped to the name).
// - A failed read or write on the port (the adapter pulled, the peer hung
//   up) ends the loop with "In ProcessIO -> Error number: %d", then a line
//   naming the port, its device and the reason, and shows nothing for the
//   failed read; a dead line would otherwise repeat its failure at once.
// - A failure after the console was created (handles, input mode) still
//   releases the console, so its window closes and the next run can create
//   one.
// - Placed text is clipped to its row; the maker's notice in the title line
//   ends at a word before the version, instead of running into the frame.
// - The frame's blank runs use a character fill, so they keep the colours
//   under them (the inner rows' 0x0A on the main screen; the help frame
//   stays 0x0F). Help lines start at column 1, under the help page's first
//   line.
// - A failure to store the settings shows "Unable to save data to the
//   Registry" also when the settings file cannot be written at all.
// - Typed characters and the screen use code page 437, as the console does.
// - ConsoleInputSignal has a POSIX twin (a pipe) and a Windows twin (an
//   event); the Windows serial device waits on it and on the driver's input
//   count in 5 ms turns (its handle is not overlapped). The Windows files
//   have been checked for syntax against a stub of the Win32 declarations
//   they use, not built with a Windows compiler.
class TerminalUtility {
public:
    static constexpr int IdleTimeoutMs = 1'000'000;
    static constexpr int MaxPortNameLength = 15;
    static constexpr const char* SettingsGroup = Settings::TerminalGroup;
    static constexpr const char* MessageCaption = "Tools Terminal";
    static constexpr int HeaderRows = 6; // rows 0..5 never scroll

    static constexpr quint8 AttrFrame = 0x0F;
    static constexpr quint8 AttrCaption = 0x3F;
    static constexpr quint8 AttrTitle = 0x1F;
    static constexpr quint8 AttrLabel = 0x0A;
    static constexpr quint8 AttrValue = 0x02;
    static constexpr quint8 AttrReceived = 0x03;
    static constexpr quint8 AttrEcho = 0x07;
    static constexpr quint8 AttrIntensity = 0x08;

    TerminalUtility(TerminalHost host, Console& console);
    ~TerminalUtility();
    TerminalUtility(const TerminalUtility&) = delete;
    TerminalUtility& operator=(const TerminalUtility&) = delete;

    void Run();
    // Run in parts: the console taken and set raw with the help page drawn
    // (false, with the error logged, when the console cannot be had); the
    // main screen for the current port and switches; what a read of the
    // port brought, shown as the mode says; an Alt key; the console given back. Run does
    // these around its port loop; the fuzz harness drives them without one.
    bool BeginConsole();
    void DrawMainScreen();
    void ShowReceived(const char* data, int size);
    void HandleAltKey(quint8 key);
    void EndConsole();
    void LoadSettings();
    void SaveSettings();
    bool OpenTerminalPort(const QString& name);
    void CloseTerminalPort();
    void ProcessIO();
    bool PutChar(quint8 byte, quint8 attribute);
    // Received bytes in hex mode, in one edit of the screen as well.
    void PutHex(const char* data, int size);
    // Received bytes in text mode: what PutChar shows byte by byte, in one
    // edit of the screen, so the terminal keeps up with a fast line.
    void PutReceived(const char* data, int size);
    void NewLine();
    void ReportError(const QString& step, int code);

    QString PortName() const { return m_portName; }
    bool LocalEcho() const { return m_localEcho; }
    bool CrToCrLf() const { return m_crlf; }
    bool HexMode() const { return m_hex; }
    bool ErrorFlag() const { return m_error; }
    bool HelpShown() const { return m_helpShown; }
    ConsoleHandle HelpScreen() const { return m_help; }

    // How long the loop waits for a key or a byte before it ends the run.
    void SetIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds; }
    bool XonXoffShown() const { return m_showXonXoff; }

    // "COM1".."COM16" in any case, as the port table names them; else empty.
    static QString CanonicalPortName(const QString& name);

private:
    void DrawHelpPage();
    void DrawTitleLine(ConsoleHandle screen);
    void DrawFrame(ConsoleHandle screen, const QByteArray& bottomCaption);
    void DrawPortLine(ConsoleHandle screen);
    void DrawStatusLine(ConsoleHandle screen);
    bool BufferInfo(ConsoleHandle screen, ConsoleScreenBufferInfo* info);
    // Writes at a position, clipped to the row, and puts back the cursor and colour.
    int WriteAt(ConsoleHandle screen, int x, int y, const QByteArray& text, quint8 attribute);
    void BlankAt(ConsoleHandle screen, int x, int y, int count);
    QString ChoosePortName(const QString& name, bool fromSettings);
    void Log(const QString& line);
    void ShowStop(const QString& text);
    void ReleaseConsole();

    TerminalHost m_host;
    Console& m_console;
    ConsoleHandle m_input = ConsoleInvalidHandle;
    ConsoleHandle m_output = ConsoleInvalidHandle;
    ConsoleHandle m_help = ConsoleInvalidHandle;
    quint32 m_savedMode = 0;
    bool m_helpShown = false;
    std::unique_ptr<SerialDevice> m_port; // the link's serial device, as the equipment uses
    QString m_portName = QStringLiteral("COM1");
    bool m_localEcho = false;
    bool m_crlf = false;
    bool m_hex = false;
    bool m_showXonXoff = false; // text mode shows the XON/XOFF bytes received
    bool m_error = false;
    bool m_restart = false;
    int m_idleTimeoutMs = IdleTimeoutMs;
};
