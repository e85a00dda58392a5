// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/terminal_utility.h"

#include "link/port_table.h"
#include "link/serial_port.h"
#include "base/program_info.h"

#include <QSettings>

#include <algorithm>

namespace {

constexpr quint8 BoxTopLeft = 0xC9;
constexpr quint8 BoxTopRight = 0xBB;
constexpr quint8 BoxBottomLeft = 0xC8;
constexpr quint8 BoxBottomRight = 0xBC;
constexpr quint8 BoxHorizontal = 0xCD;
constexpr quint8 BoxVertical = 0xBA;
constexpr int LayoutWidth = 80; // the frame and the title fill are made for 80 columns
constexpr int LineBlanks = 77;

struct NamedCode {
    quint8 code;
    const char* name;
};
constexpr NamedCode NamedCodes[] = {
    {0x00, "(NUL)"}, {0x02, "(STX)"}, {0x03, "(ETX)"}, {0x05, "(ENQ)"}, {0x06, "(ACK)"},
    {0x11, "(XON)"}, {0x13, "(XOFF)"}, {0x15, "(NAK)"}, {0x18, "(CAN)"}, {0x1B, "(ESC)"},
};

struct HelpLine {
    const char* key;
    const char* description;
};
constexpr HelpLine HelpLines[] = {
    {"    Alt+1:", " use COM1 serial port"},
    {"    Alt+2:", " use COM2 serial port"},
    {"    Alt+3:", " use COM3 serial port"},
    {"    Alt+4:", " use COM4 serial port"},
    {"    Alt+C:", " switch between CR->CR or CR->CR+LF"},
    {"    Alt+L:", " switch local echo ON or OFF"},
    {"    Alt+X:", " switch between text mode and hexadecimal mode"},
    {"    Alt+F:", " show or hide the XON/XOFF bytes of the equipment in text mode"},
    {"    Alt+Q:", " exit this terminal utility"},
    {"    Alt+H:", " show this help screen"},
};

QByteArray Repeat(quint8 byte, int count)
{
    return QByteArray(count, char(byte));
}

QByteArray HexText(quint8 byte)
{
    return QByteArray::number(byte, 16).toUpper().rightJustified(2, '0') + '.';
}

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
        for (int i = 0; i < size; ++i)
            PutHex(quint8(data[i]), AttrReceived);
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

// ---- screen output --------------------------------------------------------

bool TerminalUtility::BufferInfo(ConsoleHandle screen, ConsoleScreenBufferInfo* info)
{
    if (m_console.GetScreenBufferInfo(screen, info))
        return true;
    ReportError(QStringLiteral("In GetConsoleScreenBufferInfo"), m_console.LastError());
    return false;
}

void TerminalUtility::NewLine()
{
    ConsoleScreenBufferInfo info;
    if (!BufferInfo(m_output, &info))
        return;
    ConsoleCoord next{0, info.cursor.y + 1};
    if (info.cursor.y >= info.height - 1) {
        const ConsoleRect area{0, HeaderRows, info.width - 1, info.height - 1};
        if (!m_console.ScrollScreenBuffer(m_output, area, &area, ConsoleCoord{0, HeaderRows - 1},
                                          ConsoleCell{' ', AttrReceived}))
            ReportError(QStringLiteral("In ScrollConsoleScreenBuffer"), m_console.LastError());
        next.y = info.height - 1;
    }
    if (!m_console.SetCursorPosition(m_output, next))
        ReportError(QStringLiteral("In SetConsoleCursorPosition"), m_console.LastError());
}

bool TerminalUtility::PutChar(quint8 byte, quint8 attribute)
{
    if (byte == 0x0A) {
        NewLine();
        return true;
    }
    if (byte == 0x0D) {
        const bool ok = m_console.Write(m_output, QByteArray(1, '\r'));
        if (m_crlf)
            NewLine();
        return ok;
    }
    ConsoleScreenBufferInfo info;
    if (!BufferInfo(m_output, &info))
        return false;
    // The last column stays empty: the console would wrap and scroll the whole screen.
    if (info.cursor.x >= info.width - 1)
        NewLine();
    m_console.SetTextAttribute(m_output, attribute);
    return m_console.Write(m_output, QByteArray(1, char(byte)));
}

void TerminalUtility::PutReceived(const char* data, int size)
{
    // The rules of PutChar and NewLine, applied to the buffer itself.
    const bool edited = m_console.EditScreenBuffer(m_output, [this, data, size](ConsoleScreenBuffer& screen) {
        const int width = screen.Width();
        const int height = screen.Height();
        const ConsoleRect area{0, HeaderRows, width - 1, height - 1};
        const auto newLine = [&] {
            const int y = screen.Cursor().y;
            if (y >= height - 1)
                screen.Scroll(area, &area, ConsoleCoord{0, HeaderRows - 1}, ConsoleCell{' ', AttrReceived});
            screen.SetCursorPosition(ConsoleCoord{0, std::min(y + 1, height - 1)});
        };
        int bells = 0;
        int i = 0;
        while (i < size) {
            const quint8 byte = quint8(data[i]);
            if (byte == 0x0A) {
                newLine();
                ++i;
                continue;
            }
            if (byte == 0x0D) {
                screen.Write(QByteArray::fromRawData("\r", 1));
                if (m_crlf)
                    newLine();
                ++i;
                continue;
            }
            if (screen.Cursor().x >= width - 1)
                newLine();
            screen.SetTextAttribute(AttrReceived);
            // A run of glyphs up to the last column but one goes in one write;
            // a byte the console acts on (bell, backspace, tab) goes alone.
            const int room = width - 1 - screen.Cursor().x;
            int end = i;
            while (end < size && end - i < room && quint8(data[end]) >= 0x20)
                ++end;
            if (end == i)
                bells += screen.Write(QByteArray::fromRawData(data + i, ++end - i));
            else
                screen.WriteGlyphs(data + i, end - i);
            i = end;
        }
        return bells;
    });
    if (!edited)
        ReportError(QStringLiteral("In GetConsoleScreenBufferInfo"), m_console.LastError());
}

bool TerminalUtility::PutHex(quint8 byte, quint8 attribute)
{
    QByteArray text;
    const auto named = std::find_if(std::begin(NamedCodes), std::end(NamedCodes),
                                    [byte](const NamedCode& c) { return c.code == byte; });
    if (named != std::end(NamedCodes)) {
        text = QByteArray(named->name) + HexText(byte);
    } else if (byte == 0x0D) {
        NewLine();
        PutChar(byte, attribute | AttrIntensity);
        text = HexText(byte);
    } else {
        PutChar(byte, attribute | AttrIntensity);
        text = HexText(byte);
    }
    for (const char c : text)
        if (!PutChar(quint8(c), attribute))
            return false;
    return true;
}

int TerminalUtility::WriteAt(ConsoleHandle screen, int x, int y, const QByteArray& text, quint8 attribute)
{
    ConsoleScreenBufferInfo info;
    if (!BufferInfo(screen, &info))
        return 0;
    if (!m_console.SetCursorPosition(screen, ConsoleCoord{x, y})) {
        ReportError(QStringLiteral("In SetConsoleCursorPosition"), m_console.LastError());
        return 0;
    }
    // Placed text never runs on into the next row.
    const QByteArray clipped = text.left(std::max(0, info.width - x));
    m_console.SetTextAttribute(screen, attribute);
    m_console.Write(screen, clipped);
    if (!m_console.SetCursorPosition(screen, info.cursor))
        ReportError(QStringLiteral("In SetConsoleCursorPosition"), m_console.LastError());
    m_console.SetTextAttribute(screen, info.attribute);
    return int(clipped.size());
}

void TerminalUtility::BlankAt(ConsoleHandle screen, int x, int y, int count)
{
    if (!m_console.FillOutputCharacter(screen, ' ', count, ConsoleCoord{x, y}))
        ReportError(QStringLiteral("In FillConsoleOutputCharacter"), m_console.LastError());
}

void TerminalUtility::DrawTitleLine(ConsoleHandle screen)
{
    ConsoleScreenBufferInfo info;
    if (!BufferInfo(screen, &info))
        return;
    BlankAt(screen, 0, 0, LayoutWidth);
    int x = WriteAt(screen, 0, 0, QByteArray(ApplicationTitle) + ':', AttrTitle);
    x += WriteAt(screen, x, 0, " Terminal utility ", AttrLabel);
    const QByteArray version = "[v" + QByteArray(ProgramVersion) + ']';
    const int versionX = std::max(0, info.width - int(version.size()));
    // The notice gives way to the version at the end of the row, at a word end.
    const QByteArray notice = ' ' + QByteArray(ProgramNotice) + ' ';
    const int room = std::max(0, versionX - x);
    QByteArray shown = notice.left(room);
    if (shown.size() < notice.size()) {
        const qsizetype blank = shown.lastIndexOf(' ');
        shown = blank > 0 ? shown.left(blank + 1) : QByteArray();
    }
    WriteAt(screen, x, 0, shown, AttrValue);
    WriteAt(screen, versionX, 0, version, AttrTitle);
}

void TerminalUtility::DrawFrame(ConsoleHandle screen, const QByteArray& bottomCaption)
{
    WriteAt(screen, 0, 1, char(BoxTopLeft) + Repeat(BoxHorizontal, 34) + '[', AttrFrame);
    WriteAt(screen, 36, 1, " status ", AttrCaption);
    WriteAt(screen, 44, 1, ']' + Repeat(BoxHorizontal, 34) + char(BoxTopRight), AttrFrame);
    for (int row = 2; row <= 4; ++row)
        WriteAt(screen, 0, row, char(BoxVertical) + QByteArray(LayoutWidth - 2, ' ') + char(BoxVertical),
                AttrFrame);
    const int side = (LayoutWidth - 4 - int(bottomCaption.size())) / 2;
    WriteAt(screen, 0, 5, char(BoxBottomLeft) + Repeat(BoxHorizontal, side) + '[', AttrFrame);
    WriteAt(screen, side + 2, 5, bottomCaption, AttrCaption);
    WriteAt(screen, side + 2 + int(bottomCaption.size()), 5,
            ']' + Repeat(BoxHorizontal, side) + char(BoxBottomRight), AttrFrame);
}

void TerminalUtility::DrawPortLine(ConsoleHandle screen)
{
    BlankAt(screen, 2, 2, LineBlanks);
    int x = 2;
    x += WriteAt(screen, x, 2, m_portName.toLatin1() + ": ", AttrLabel);
    x += WriteAt(screen, x, 2, "115200", AttrValue);
    x += WriteAt(screen, x, 2, " - 8 bits", AttrValue);
    x += WriteAt(screen, x, 2, " - no parity", AttrValue);
    x += WriteAt(screen, x, 2, " - 1 stop bit ", AttrValue);
    x += WriteAt(screen, x, 2, "  Exit: ", AttrLabel);
    x += WriteAt(screen, x, 2, "Alt+Q", AttrValue);
    x += WriteAt(screen, x, 2, "  Help: ", AttrLabel);
    WriteAt(screen, x, 2, "Alt+H", AttrValue);
}

void TerminalUtility::DrawStatusLine(ConsoleHandle screen)
{
    BlankAt(screen, 2, 3, LineBlanks);
    WriteAt(screen, 2, 3, "CR=", AttrLabel);
    WriteAt(screen, 5, 3, m_crlf ? "CR+LF  " : "CR  ", AttrValue);
    WriteAt(screen, 12, 3, "Echo=", AttrLabel);
    WriteAt(screen, 17, 3, m_localEcho ? "Local  " : "None  ", AttrValue);
    WriteAt(screen, 24, 3, "Mode=", AttrLabel);
    WriteAt(screen, 29, 3, m_hex ? "Hex  " : "Text  ", AttrValue);
    // The equipment sends XON whenever it is idle: in text mode they would
    // bury its replies, so they show only when asked for (hex mode shows all).
    WriteAt(screen, 36, 3, "XON/XOFF ", AttrLabel);
    WriteAt(screen, 45, 3, m_hex || m_showXonXoff ? "shown  " : "hidden  ", AttrValue);
}

void TerminalUtility::DrawMainScreen()
{
    ConsoleScreenBufferInfo info;
    if (!BufferInfo(m_output, &info))
        return;
    DrawFrame(m_output, " terminal ");
    for (int row = 2; row <= 4; ++row)
        if (!m_console.FillOutputAttribute(m_output, AttrLabel, info.width - 2, ConsoleCoord{1, row}))
            ReportError(QStringLiteral("In FillConsoleOutputAttribute"), m_console.LastError());
    DrawTitleLine(m_output);
    DrawPortLine(m_output);
    DrawStatusLine(m_output);

    const int area = info.width * std::max(0, info.height - HeaderRows);
    const ConsoleCoord top{0, HeaderRows};
    if (!m_console.FillOutputCharacter(m_output, ' ', area, top))
        ReportError(QStringLiteral("In FillConsoleOutputCharacter"), m_console.LastError());
    if (!m_console.FillOutputAttribute(m_output, AttrReceived, area, top))
        ReportError(QStringLiteral("In FillConsoleOutputAttribute"), m_console.LastError());
    if (!m_console.SetCursorPosition(m_output, top))
        ReportError(QStringLiteral("In SetConsoleCursorPosition"), m_console.LastError());
    m_console.SetTextAttribute(m_output, AttrReceived);
}

void TerminalUtility::DrawHelpPage()
{
    DrawFrame(m_help, "   HELP   ");
    WriteAt(m_help, 1, 6, "Press the following key combinations to access each function:", AttrLabel);
    int row = 8;
    for (const HelpLine& line : HelpLines) {
        const int x = 1 + WriteAt(m_help, 1, row, line.key, AttrFrame);
        WriteAt(m_help, x, row, line.description, AttrEcho);
        ++row;
    }
}
