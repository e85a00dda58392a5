// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_frontend.h"

#include "base/shown_text.h"
#include "cli/cli_command.h"
#include "link/port_table.h"

#include <QRegularExpression>

namespace {

// Log entries carry lines of the opened file as they are; a control byte in
// one (ESC, BEL) would drive the terminal. Those go out as \xHH; a line break
// and a TAB stay, so an entry holding a line break prints as two lines.
// A file name's bytes that are not UTF-8 go out as \xHH too.
QString terminalText(const QString& entry)
{
    ShownTextRule rule;
    rule.keepTab = true;
    rule.keepLineBreak = true;
    return ShownText(entry, rule);
}

// "COM3 (/dev/ttyUSB0): not available: ...": the reason a port failed.
const QRegularExpression& linkProblem()
{
    static const QRegularExpression pattern(QStringLiteral("^COM\\d+ \\(.*\\): "));
    return pattern;
}

// "COM3 not available", "COM3 -> KESTRALIN ver3.40", "COM3 -> not used": one port scanned.
const QRegularExpression& portScanned()
{
    static const QRegularExpression pattern(QStringLiteral("^COM(\\d+) (not available$|-> )"));
    return pattern;
}

} // namespace

CliFrontEnd::CliFrontEnd(bool printLog, bool progressWanted) : m_progress(progressWanted), m_printLog(printLog)
{
}

void CliFrontEnd::print(const QString& text, bool toError)
{
    m_progress.Clear();
    if (toError)
        CliErr(text);
    else
        CliOut(text);
    m_progress.Redraw();
}

void CliFrontEnd::AppendLog(const QString& entry)
{
    if (linkProblem().match(entry).hasMatch() || entry.startsWith(QLatin1String("error at: ")))
        m_problems << terminalText(entry);
    if (m_printLog)
        print(terminalText(entry), false);
    if (const QRegularExpressionMatch scanned = portScanned().match(entry); scanned.hasMatch()) {
        if (scanned.captured(1).toInt() == 1)
            m_progress.Begin(QStringLiteral("Detecting"));
        m_progress.Show(QLatin1String("COM") + scanned.captured(1), scanned.captured(1).toInt(), PortSlots);
        const bool found = scanned.captured(2) == QLatin1String("-> ") && !entry.endsWith(QLatin1String("-> not used"));
        if (found || scanned.captured(1).toInt() == PortSlots)
            m_progress.End();
    }
}

void CliFrontEnd::SetStatusPanel(StatusPanel panel, const QString& text)
{
    if (panel == StatusPanel::Port)
        m_port = text;
}

void CliFrontEnd::ShowProgress(int done, int total)
{
    if (total <= 0) {
        m_progress.End();
        return;
    }
    if (done <= 1)
        m_progress.Begin(m_transferActivity);
    m_done = done;
    m_total = total;
    m_progress.Show(m_port, done, total);
}

MessageReply CliFrontEnd::ShowMessage(const QString& text, const QString& caption,
                                      MessageButtons buttons, MessageIcon)
{
    m_captions << caption;
    m_messages << text;
    print(caption + QLatin1String(": ") + text, true);
    // A question here could only be about unsaved changes, and the command
    // line holds none: go on without saving.
    return buttons == MessageButtons::YesNoCancel ? MessageReply::No : MessageReply::Ok;
}
