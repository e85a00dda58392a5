// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frontend.h"

#include <atomic>

class QObject;

// A front end for workflows that run on a worker thread: each call made on
// another thread is forwarded to the thread of the window (context) and
// handed to the window's own front end there: notifications queued, in the
// order they were made; questions (message boxes, file dialogs) blocking
// until answered. Calls made on the window's thread go straight through, so a
// window implements only its GUI-thread side.
class GuiThreadFrontEnd : public FrontEnd {
public:
    GuiThreadFrontEnd(FrontEnd& window, QObject* context);

    // While the window goes away, questions from a worker still running are
    // answered Cancel (Ok for a box with only Ok) instead of asked.
    void SetShuttingDown(bool shuttingDown) { m_shuttingDown = shuttingDown; }
    bool ShuttingDown() const { return m_shuttingDown; }

    void AppendLog(const QString& entry) override;
    void SetStatusPanel(StatusPanel panel, const QString& text) override;
    void SetCommandEnabled(Command command, bool enabled) override;
    void SetDetectImage(DetectImage image) override;
    void Beep() override;
    MessageReply ShowMessage(const QString& text, const QString& caption,
                             MessageButtons buttons, MessageIcon icon) override;
    QString AskOpenFileName(const QString& title, const QString& filter) override;
    QString AskSaveFileName(const QString& title, const QString& filter,
                            const QString& presetName, const QString& folder) override;
    // On a worker a no-op: the window paints by itself.
    void ProcessMessages() override;
    void ShowProgress(int done, int total) override;
    void ShowStatusMessage(const QString& text) override;
    void PhaseBegun(const QString& port, TransferPhase phase, int total) override;
    void ProblemFound(const TransferProblem& problem) override;
    void PortScanned(const PortScanEvent& scan) override;

private:
    bool OnWindowThread() const;
    template <typename Call> void Post(Call call);
    template <typename Call> void Ask(Call call);

    FrontEnd& m_window;
    QObject* m_context;
    std::atomic<bool> m_shuttingDown { false };
};
