// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's screen: what was received, in text or hex, the title,
// frame, port and status lines, and the help page.
#include "tools/terminal_utility.h"

#include "base/program_info.h"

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

} // namespace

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

namespace {

// The rules of TerminalUtility::PutChar and NewLine, applied to the buffer
// itself, so that a whole read is drawn in one edit of the screen.
class ReceivedArea {
public:
    ReceivedArea(ConsoleScreenBuffer& screen, bool crlf) : m_screen(screen), m_crlf(crlf) {}

    void NewLine()
    {
        const int y = m_screen.Cursor().y;
        const int height = m_screen.Height();
        if (y >= height - 1) {
            const ConsoleRect area{0, TerminalUtility::HeaderRows, m_screen.Width() - 1, height - 1};
            m_screen.Scroll(area, &area, ConsoleCoord{0, TerminalUtility::HeaderRows - 1},
                            ConsoleCell{' ', TerminalUtility::AttrReceived});
        }
        m_screen.SetCursorPosition(ConsoleCoord{0, std::min(y + 1, height - 1)});
    }

    // LF and CR move the cursor; any other byte goes to the screen (a bell,
    // backspace or tab acts), never into the last column.
    void Put(quint8 byte, quint8 attribute)
    {
        if (byte == 0x0A) {
            NewLine();
            return;
        }
        if (byte == 0x0D) {
            m_screen.Write(QByteArray::fromRawData("\r", 1));
            if (m_crlf)
                NewLine();
            return;
        }
        if (m_screen.Cursor().x >= m_screen.Width() - 1)
            NewLine();
        m_screen.SetTextAttribute(attribute);
        m_bells += m_screen.Write(QByteArray(1, char(byte)));
    }

    void Put(const QByteArray& text, quint8 attribute)
    {
        for (const char c : text)
            Put(quint8(c), attribute);
    }

    // A run of glyphs (no byte below 0x20) that fits before the last column.
    void PutGlyphs(const char* data, int count, quint8 attribute)
    {
        m_screen.SetTextAttribute(attribute);
        m_screen.WriteGlyphs(data, count);
    }

    ConsoleScreenBuffer& Screen() { return m_screen; }
    int Bells() const { return m_bells; }

private:
    ConsoleScreenBuffer& m_screen;
    bool m_crlf;
    int m_bells = 0;
};

} // namespace

void TerminalUtility::PutReceived(const char* data, int size)
{
    const bool edited = m_console.EditScreenBuffer(m_output, [this, data, size](ConsoleScreenBuffer& screen) {
        ReceivedArea area(screen, m_crlf);
        const int width = screen.Width();
        int i = 0;
        while (i < size) {
            const quint8 byte = quint8(data[i]);
            if (byte == 0x0A || byte == 0x0D) {
                area.Put(byte, AttrReceived);
                ++i;
                continue;
            }
            if (screen.Cursor().x >= width - 1)
                area.NewLine();
            // A run of glyphs up to the last column but one goes in one write;
            // a byte the console acts on (bell, backspace, tab) goes alone.
            const int room = width - 1 - screen.Cursor().x;
            int end = i;
            while (end < size && end - i < room && quint8(data[end]) >= 0x20)
                ++end;
            if (end == i)
                area.Put(byte, AttrReceived);
            else
                area.PutGlyphs(data + i, end - i, AttrReceived);
            i = std::max(end, i + 1);
        }
        return area.Bells();
    });
    if (!edited)
        ReportError(QStringLiteral("In GetConsoleScreenBufferInfo"), m_console.LastError());
}

void TerminalUtility::PutHex(const char* data, int size)
{
    // Each byte as itself (bright), then its value: "41." for 'A', "(XON)11."
    // for a named control byte (not shown itself); a CR starts a new line first.
    const bool edited = m_console.EditScreenBuffer(m_output, [this, data, size](ConsoleScreenBuffer& screen) {
        ReceivedArea area(screen, m_crlf);
        for (int i = 0; i < size; ++i) {
            const quint8 byte = quint8(data[i]);
            const auto named = std::find_if(std::begin(NamedCodes), std::end(NamedCodes),
                                            [byte](const NamedCode& c) { return c.code == byte; });
            if (named != std::end(NamedCodes)) {
                area.Put(QByteArray(named->name), AttrReceived);
            } else {
                if (byte == 0x0D)
                    area.NewLine();
                area.Put(byte, AttrReceived | AttrIntensity);
            }
            area.Put(HexText(byte), AttrReceived);
        }
        return area.Bells();
    });
    if (!edited)
        ReportError(QStringLiteral("In GetConsoleScreenBufferInfo"), m_console.LastError());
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
