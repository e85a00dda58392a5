// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_frontend.h"

#include "base/shown_text.h"
#include "cli/cli_command.h"
#include "cli/cli_link.h"
#include "link/port_table.h"

#include "app/transfer_engine.h"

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

// "COM2 not available": a port without a device, scanned all the same.
const QRegularExpression& unmappedPort()
{
    static const QRegularExpression pattern(QStringLiteral("^COM(\\d+) not available$"));
    return pattern;
}

} // namespace

CliFrontEnd::CliFrontEnd(bool printLog, bool progressWanted, const char* command)
    : m_progress(progressWanted), m_printLog(printLog),
      m_prefix(command ? QStringLiteral("kestralin-cli %1: ").arg(QLatin1String(command)) : QStringLiteral("kestralin-cli: "))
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
    // With a port map given, the ports it leaves out are not the user's concern.
    if (const QRegularExpressionMatch unmapped = unmappedPort().match(entry);
        unmapped.hasMatch() && OnlyMappedPortsShown()
        && PortTable::Current().DevicePath(unmapped.captured(1).toInt() - 1).isEmpty())
        return;
    if (m_printLog)
        print(terminalText(entry), false);
}

void CliFrontEnd::PhaseBegun(const QString& port, TransferPhase phase, int total)
{
    m_phaseBegun = true;
    if (phase == TransferPhase::Detecting) {
        m_progress.Begin(PhaseTitle(phase));
        return;
    }
    m_port = port;
    m_progress.Begin(PhaseTitle(phase));
    if (total > 0)
        m_progress.Show(m_port, 0, total);
}

void CliFrontEnd::ProblemFound(const TransferProblem& problem)
{
    // As the log says them: the line that failed, then the link's reason
    // where it is one the log names.
    if (problem.line > 0 && !problem.lineText.isEmpty())
        m_problems << terminalText(QLatin1String("error at: ") + problem.lineText);
    if (TransferEngine::IsLoggedLinkError(problem.error))
        m_problems << terminalText(problem.Text());
    m_problemEvents << problem;
}

void CliFrontEnd::PortScanned(const PortScanEvent& scan)
{
    const int step = scan.index + 1;
    if (scan.outcome == PortScanEvent::Outcome::Trying) {
        m_progress.Show(scan.port, step, scan.count);
        return;
    }
    if (scan.outcome == PortScanEvent::Outcome::NotAvailable && TransferEngine::IsLoggedLinkError(scan.error)) {
        const TransferProblem problem {scan.error, scan.port, scan.device, 0, QString(), scan.reason};
        m_problems << terminalText(problem.Text());
        m_problemEvents << problem;
    }
    if (scan.outcome == PortScanEvent::Outcome::Silent)
        m_silentPorts << terminalText(scan.Text());
    m_progress.Show(scan.port, step, scan.count);
    if (scan.outcome == PortScanEvent::Outcome::Found || step == scan.count)
        m_progress.End();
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
    if (done <= 1 && !m_phaseBegun)
        m_progress.Begin(m_transferActivity);
    m_done = done;
    m_total = total;
    m_progress.Show(m_port, done, total);
}

MessageReply CliFrontEnd::ShowMessage(const QString& text, const QString& caption,
                                      MessageButtons buttons, MessageIcon icon)
{
    m_captions << caption;
    m_messages << text;
    print(m_prefix + (icon == MessageIcon::Warning ? QStringLiteral("warning: ") : QString()) + text, true);
    // A question here could only be about unsaved changes, and the command
    // line holds none: go on without saving.
    return buttons == MessageButtons::YesNoCancel ? MessageReply::No : MessageReply::Ok;
}
