#include "cli/cli_frontend.h"

#include "cli/cli_command.h"

namespace {

// Log entries carry lines of the opened file as they are; a control byte in
// one (ESC, BEL) would drive the terminal. Those go out as \xHH; a line break
// and a TAB stay, so an entry holding a line break prints as two lines.
QString terminalText(const QString& entry)
{
    QString out;
    out.reserve(entry.size());
    for (const QChar c : entry) {
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != '\n' && u != '\t') || (u >= 0x7F && u < 0xA0);
        if (control)
            out += QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

void CliFrontEnd::AppendLog(const QString& entry)
{
    if (m_printLog)
        CliOut(terminalText(entry));
}

MessageReply CliFrontEnd::ShowMessage(const QString& text, const QString& caption,
                                      MessageButtons buttons, MessageIcon)
{
    m_captions << caption;
    CliErr(caption + QLatin1String(": ") + text);
    // A question here could only be about unsaved changes, and the command
    // line holds none: go on without saving.
    return buttons == MessageButtons::YesNoCancel ? MessageReply::No : MessageReply::Ok;
}
