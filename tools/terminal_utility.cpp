// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/terminal_utility.h"

#include "link/port_table.h"
#include "link/serial_port.h"
#include "base/program_info.h"

#include <QSettings>

#include <algorithm>

namespace {

constexpr const char* XonXoffKey = "bXonXoff";

bool IsFlowControlByte(quint8 byte)
{
    return byte == 0x11 || byte == 0x13;
}

bool ReadSwitch(QSettings& settings, const char* key, bool* value)
{
    if (!settings.contains(QLatin1String(key)))
        return false;
    bool ok = false;
    const int number = settings.value(QLatin1String(key)).toInt(&ok);
    if (!ok)
        return false;
    *value = number != 0;
    return true;
}

} // namespace

TerminalUtility::TerminalUtility(TerminalHost host, Console& console)
    : m_host(std::move(host)), m_console(console), m_port(SerialDevice::CreatePlatform())
{
}

TerminalUtility::~TerminalUtility()
{
    CloseTerminalPort();
}

void TerminalUtility::Log(const QString& line)
{
    if (m_host.log)
        m_host.log(line);
}

void TerminalUtility::ShowStop(const QString& text)
{
    if (m_host.showStop)
        m_host.showStop(text, QLatin1String(MessageCaption));
}

void TerminalUtility::ReportError(const QString& step, int code)
{
    Log(QStringLiteral("%1 -> Error number: %2").arg(step).arg(code));
    m_error = true;
}

QString TerminalUtility::CanonicalPortName(const QString& name)
{
    for (int i = 0; i < PortSlots; ++i) {
        const QString com = PortTable::NameOf(i);
        if (name.compare(com, Qt::CaseInsensitive) == 0)
            return com;
    }
    return QString();
}

void TerminalUtility::ReleaseConsole()
{
    if (!m_console.Free())
        ReportError(QStringLiteral("In FreeConsole"), m_console.LastError());
}

void TerminalUtility::Run()
{
    if (!BeginConsole())
        return;
    LoadSettings();
    DrawMainScreen();

    do {
        m_restart = false;
        m_console.FlushInput(m_input);
        ProcessIO();
    } while (m_restart);

    EndConsole();
}

bool TerminalUtility::BeginConsole()
{
    m_error = false;
    m_helpShown = false;
    if (!m_console.Allocate()) {
        ReportError(QStringLiteral("In AllocConsole"), m_console.LastError());
        return false;
    }
    // From here on every way out releases the console, so its window closes.
    if (!m_console.GetStandardHandles(&m_input, &m_output) || m_input == m_output) {
        ReportError(QStringLiteral("In GetStdHandle"), m_console.LastError());
        ReleaseConsole();
        return false;
    }
    if (!m_console.GetMode(m_input, &m_savedMode)) {
        ReportError(QStringLiteral("In GetConsoleMode"), m_console.LastError());
        ReleaseConsole();
        return false;
    }
    const quint32 raw = m_savedMode & ~(ConsoleProcessedInput | ConsoleLineInput | ConsoleEchoInput);
    if (!m_console.SetMode(m_input, raw)) {
        ReportError(QStringLiteral("In SetConsoleMode"), m_console.LastError());
        ReleaseConsole();
        return false;
    }

    m_help = m_console.CreateScreenBuffer();
    DrawHelpPage();
    return true;
}

void TerminalUtility::EndConsole()
{
    if (!m_console.SetMode(m_input, m_savedMode))
        ReportError(QStringLiteral("In SetConsoleMode"), m_console.LastError());
    ReleaseConsole();
}

// ---- settings -------------------------------------------------------------

// Only names of the port table open (COM10 and above included); anything
// else, such as a device path or an over-long stored text, becomes COM1 and
// the log says why.
QString TerminalUtility::ChoosePortName(const QString& name, bool fromSettings)
{
    const QString canonical = CanonicalPortName(name);
    if (!canonical.isEmpty())
        return canonical;
    const QString origin = fromSettings ? QStringLiteral("in the settings") : QStringLiteral("of the equipment");
    if (name.size() > MaxPortNameLength)
        Log(QStringLiteral("Tools: terminal port name %1 is longer than %2 characters; using COM1")
                .arg(origin).arg(MaxPortNameLength));
    else if (!name.isEmpty())
        Log(QStringLiteral("Tools: terminal port \"%1\" %2 is not a port from COM1 to COM%3; using COM1")
                .arg(name, origin).arg(PortSlots));
    return QStringLiteral("COM1");
}

void TerminalUtility::LoadSettings()
{
    m_localEcho = false;
    m_crlf = false;
    m_hex = false;
    m_showXonXoff = false;

    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    settings.beginGroup(QLatin1String(SettingsGroup));
    bool opened = settings.status() == QSettings::NoError
                  && (!settings.childKeys().isEmpty() || !settings.childGroups().isEmpty());
    QString stored;
    if (opened) {
        stored = settings.value(QStringLiteral("ComPort")).toString();
        const bool read = ReadSwitch(settings, "bLocal", &m_localEcho)
                          && ReadSwitch(settings, "bCRLF", &m_crlf)
                          && ReadSwitch(settings, "bHex", &m_hex);
        if (!read) {
            ShowStop(QStringLiteral("Unable to read data from the Registry"));
            opened = false;
        }
        // A switch of its own, absent from settings stored before it came.
        if (opened && settings.contains(QLatin1String(XonXoffKey)))
            ReadSwitch(settings, XonXoffKey, &m_showXonXoff);
    }

    if (m_host.detected)
        m_portName = ChoosePortName(m_host.detectedPortName, false);
    else if (opened)
        m_portName = ChoosePortName(stored, true);
    else
        m_portName = QStringLiteral("COM1");
}

void TerminalUtility::SaveSettings()
{
    if (m_error)
        return;
    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    // Settings that cannot be stored at all are said, not silently dropped.
    bool ok = settings.isWritable();
    if (ok) {
        settings.beginGroup(QLatin1String(SettingsGroup));
        settings.setValue(QStringLiteral("ComPort"), m_portName);
        settings.setValue(QStringLiteral("bLocal"), int(m_localEcho));
        settings.setValue(QStringLiteral("bCRLF"), int(m_crlf));
        settings.setValue(QStringLiteral("bHex"), int(m_hex));
        settings.setValue(QLatin1String(XonXoffKey), int(m_showXonXoff));
        settings.endGroup();
        settings.sync();
        ok = settings.status() == QSettings::NoError;
    }
    if (!ok)
        ShowStop(QStringLiteral("Unable to save data to the Registry"));
}

// ---- port -----------------------------------------------------------------

bool TerminalUtility::OpenTerminalPort(const QString& name)
{
    const QString device = PortTable::Current().DevicePath(name);
    if (!device.isEmpty()) {
        m_port->Close();
        m_port = SerialDevice::CreateFor(device);
    }
    m_port->SetTraceName(name);
    if (device.isEmpty() || !m_port->Open(device)) {
        // A name without a device is the system's "file not found" (2 on
        // POSIX and Windows alike).
        const SystemErrorCode code = device.isEmpty() ? SystemErrorCode(2) : m_port->SystemCode();
        ReportError(QStringLiteral("[%1] In CreateFile").arg(name), int(code));
        // A second line names the device and the reason in words.
        if (device.isEmpty())
            Log(QStringLiteral("Tools: terminal port %1: no serial device is mapped to %1").arg(name));
        else
            Log(QStringLiteral("Tools: terminal port %1 (%2): %3")
                    .arg(name, device, LinkErrorReason(m_port->Error(), m_port->ErrorDetail())));
        return false;
    }
    // Zero time-outs: a read takes what has arrived; the loop waits for it.
    m_port->SetReadTimeouts(0, 0);
    LineSettings settings;
    if (!m_port->ReadLineSettings(&settings))
        ReportError(QStringLiteral("In GetCommState"), int(m_port->SystemCode()));
    SetLinkLineFormat(settings);
    if (!m_port->WriteLineSettings(settings))
        ReportError(QStringLiteral("In SetCommState"), int(m_port->SystemCode()));
    m_port->SetDtr(true);
    m_port->SetRts(true);
    return true;
}

void TerminalUtility::CloseTerminalPort()
{
    if (!m_port->IsOpen())
        return;
    m_port->SetRts(false);
    m_port->SetDtr(false);
    m_port->Close();
}

void TerminalUtility::ProcessIO()
{
    if (!OpenTerminalPort(m_portName))
        return;

    bool success = true;
    bool leave = false;
    // What has arrived is taken in one read and shown byte by byte.
    QByteArray received(SerialDevice::StreamReadBytes, Qt::Uninitialized);
    // Read first: a line that has just delivered bytes is read again before
    // the loop waits, as long as nothing was typed meanwhile.
    bool streaming = false;
    while (!leave) {
        bool lineReady = false;
        bool consoleReady = false;
        ConsoleInputEvent pending;
        if (streaming && !m_console.CloseRequested() && !m_console.PeekInput(&pending)) {
            lineReady = true;
        } else if (!m_port->WaitReadable(m_console.InputWaitDescriptor(), m_idleTimeoutMs, &lineReady,
                                         &consoleReady)) {
            success = false;
            break;
        }
        streaming = false;
        if (!lineReady && !consoleReady)
            break; // nothing typed and nothing received for the whole idle time

        if (consoleReady) {
            if (m_console.CloseRequested()) {
                leave = true; // the console window was closed: as Alt+Q
                continue;
            }
            ConsoleInputEvent event;
            if (!m_console.PeekInput(&event))
                continue;
            m_console.ReadInput(&event);
            if (event.type != ConsoleInputEvent::Type::Key || !event.keyDown || event.character == 0)
                continue; // releases, keys without a character, mouse, focus, size
            if (event.alt) {
                if (event.character == 'q' || event.character == 'Q')
                    leave = true;
                else {
                    HandleAltKey(event.character);
                    leave = m_restart;
                }
                continue;
            }
            const quint8 typed = event.character;
            if (m_localEcho)
                PutChar(typed, AttrEcho);
            qint64 written = 0;
            if (!m_port->Write(QByteArray(1, char(typed)), &written)) {
                // A line that takes no byte is gone: end here, not type into nothing.
                success = false;
                leave = true;
            }
            continue;
        }

        int got = 0;
        if (!m_port->Read(received.data(), int(received.size()), &got)) {
            // A failed read repeats at once on a dead line; show nothing and end.
            success = false;
            break;
        }
        streaming = got > 0;
        ShowReceived(received.constData(), got);
    }

    if (!success) {
        ReportError(QStringLiteral("In ProcessIO"), int(m_port->SystemCode()));
        // As for a port that does not open: which device, and why in words.
        Log(QStringLiteral("Tools: terminal port %1 (%2): %3")
                .arg(m_portName, PortTable::Current().DevicePath(m_portName),
                     LinkErrorReason(m_port->Error(), m_port->ErrorDetail())));
    }
    CloseTerminalPort();
}

void TerminalUtility::ShowReceived(const char* data, int size)
{
    if (m_hex) {
        PutHex(data, size);
    } else if (m_showXonXoff) {
        PutReceived(data, size);
    } else {
        // The equipment's idle XONs (and XOFFs) would bury its replies.
        QByteArray shown(data, size);
        shown.removeIf([](char c) { return IsFlowControlByte(quint8(c)); });
        PutReceived(shown.constData(), int(shown.size()));
    }
}

void TerminalUtility::HandleAltKey(quint8 key)
{
    switch (key) {
    case '1':
    case '2':
    case '3':
    case '4':
        m_portName = QStringLiteral("COM%1").arg(QChar(key));
        m_restart = true;
        DrawPortLine(m_output);
        break;
    case 'c':
    case 'C':
        m_crlf = !m_crlf;
        DrawStatusLine(m_output);
        break;
    case 'l':
    case 'L':
        m_localEcho = !m_localEcho;
        DrawStatusLine(m_output);
        break;
    case 'x':
    case 'X':
        m_hex = !m_hex;
        DrawStatusLine(m_output);
        break;
    case 'f':
    case 'F':
        m_showXonXoff = !m_showXonXoff;
        DrawStatusLine(m_output);
        break;
    case 'h':
    case 'H':
        if (m_helpShown) {
            m_console.SetActiveScreenBuffer(m_output);
            m_helpShown = false;
        } else {
            m_console.SetActiveScreenBuffer(m_help);
            m_helpShown = true;
            DrawTitleLine(m_help);
            DrawPortLine(m_help);
            DrawStatusLine(m_help);
        }
        break;
    default:
        break;
    }
}

