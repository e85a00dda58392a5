// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frontend.h"
#include "cli/cli_progress.h"

#include <QStringList>

// The workbench's front end on the command line: log entries to standard
// output as they happen, message boxes to standard error as
// "kestralin-cli COMMAND: text" ("kestralin-cli COMMAND: warning: text").
// Nothing waits for an answer: there is no unsaved document on the command
// line, and file dialogs answer "cancelled". On a terminal, the progress of
// the scan and of a transfer shows on standard error (see CliProgress).
class CliFrontEnd : public FrontEnd {
public:
    // printLog false: the log is kept (Problems), not printed (a command whose
    // standard output is its result, such as verify --json). progressWanted:
    // CliProgress::Wanted(call.Global().quiet) for work on the equipment.
    // command: the command's name for the messages' prefix.
    explicit CliFrontEnd(bool printLog = true, bool progressWanted = false, const char* command = nullptr);

    void AppendLog(const QString& entry) override;
    void SetStatusPanel(StatusPanel panel, const QString& text) override;
    void SetCommandEnabled(Command, bool) override {}
    void SetDetectImage(DetectImage) override {}
    void Beep() override {}
    // The command says which line failed itself, on standard error.
    void ShowSendStopped(const QString&) override {}
    MessageReply ShowMessage(const QString& text, const QString& caption,
                             MessageButtons buttons, MessageIcon icon) override;
    QString AskOpenFileName(const QString&, const QString&) override { return QString(); }
    QString AskSaveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    void ProcessMessages() override {}
    bool CanAsk() const override { return false; }
    void ShowProgress(int done, int total) override;
    // The progress line and the problems come from the transfers' events.
    void PhaseBegun(const QString& port, TransferPhase phase, int total) override;
    void ProblemFound(const TransferProblem& problem) override;
    void PortScanned(const PortScanEvent& scan) override;

    // What the progress line calls a transfer that names no phase of its own.
    void SetTransferActivity(const QString& activity) { m_transferActivity = activity; }

    // Captions of the message boxes shown so far, in order.
    const QStringList& Captions() const { return m_captions; }
    // The texts of the message boxes shown so far ("Unable to send data").
    const QStringList& Messages() const { return m_messages; }
    // The log entries that name what went wrong on the link or with a line:
    // "COM3 (/dev/ttyUSB0): not available: the device is busy", "error at: ...".
    const QStringList& Problems() const { return m_problems; }
    // The same problems as they were reported: port, line and reason apart.
    const QList<TransferProblem>& ProblemEvents() const { return m_problemEvents; }
    // Each port of the scans that opened but where no known model answered,
    // with the reason: "COM1: no answer (no XON within 3.4 s)".
    const QStringList& SilentPorts() const { return m_silentPorts; }
    // The last transfer's progress: lines or blocks done of total.
    int Done() const { return m_done; }
    int Total() const { return m_total; }

private:
    void print(const QString& text, bool toError);

    CliProgress m_progress;
    bool m_printLog = true;
    QString m_transferActivity;
    QString m_prefix;
    QString m_port;
    QStringList m_captions;
    QStringList m_messages;
    QStringList m_problems;
    QList<TransferProblem> m_problemEvents;
    QStringList m_silentPorts;
    bool m_phaseBegun = false; // the transfers name their phases
    int m_done = 0;
    int m_total = 0;
};
