// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui_thread_frontend.h"

#include "base/thread_handoff.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

GuiThreadFrontEnd::GuiThreadFrontEnd(FrontEnd& window, QObject* context)
    : m_window(window), m_context(context)
{
}

bool GuiThreadFrontEnd::OnWindowThread() const
{
    return ThreadHandOff::OnThreadOf(m_context);
}

template <typename Call> void GuiThreadFrontEnd::Post(Call call)
{
    ThreadHandOff::Post(m_context, std::move(call));
}

template <typename Call> void GuiThreadFrontEnd::Ask(Call call)
{
    if (OnWindowThread() || !m_shuttingDown)
        ThreadHandOff::Ask(m_context, std::move(call));
}

void GuiThreadFrontEnd::AppendLog(const QString& entry)
{
    Post([this, entry] { m_window.AppendLog(entry); });
}

void GuiThreadFrontEnd::SetStatusPanel(StatusPanel panel, const QString& text)
{
    Post([this, panel, text] { m_window.SetStatusPanel(panel, text); });
}

void GuiThreadFrontEnd::SetCommandEnabled(Command command, bool enabled)
{
    Post([this, command, enabled] { m_window.SetCommandEnabled(command, enabled); });
}

void GuiThreadFrontEnd::SetDetectImage(DetectImage image)
{
    Post([this, image] { m_window.SetDetectImage(image); });
}

void GuiThreadFrontEnd::Beep()
{
    Post([this] { m_window.Beep(); });
}

void GuiThreadFrontEnd::ShowStatusMessage(const QString& text)
{
    Post([this, text] { m_window.ShowStatusMessage(text); });
}

void GuiThreadFrontEnd::PhaseBegun(const QString& port, TransferPhase phase, int total)
{
    Post([this, port, phase, total] { m_window.PhaseBegun(port, phase, total); });
}

void GuiThreadFrontEnd::ProblemFound(const TransferProblem& problem)
{
    Post([this, problem] { m_window.ProblemFound(problem); });
}

void GuiThreadFrontEnd::PortScanned(const PortScanEvent& scan)
{
    Post([this, scan] { m_window.PortScanned(scan); });
}

void GuiThreadFrontEnd::ShowProgress(int done, int total)
{
    Post([this, done, total] { m_window.ShowProgress(done, total); });
}

void GuiThreadFrontEnd::ProcessMessages()
{
    if (OnWindowThread())
        m_window.ProcessMessages();
}

MessageReply GuiThreadFrontEnd::ShowMessage(const QString& text, const QString& caption,
                                            MessageButtons buttons, MessageIcon icon)
{
    MessageReply reply = buttons == MessageButtons::Ok ? MessageReply::Ok : MessageReply::Cancel;
    Ask([&] { reply = m_window.ShowMessage(text, caption, buttons, icon); });
    return reply;
}

QString GuiThreadFrontEnd::AskOpenFileName(const QString& title, const QString& filter)
{
    QString name;
    Ask([&] { name = m_window.AskOpenFileName(title, filter); });
    return name;
}

QString GuiThreadFrontEnd::AskSaveFileName(const QString& title, const QString& filter,
                                           const QString& presetName, const QString& folder)
{
    QString name;
    Ask([&] { name = m_window.AskSaveFileName(title, filter, presetName, folder); });
    return name;
}
