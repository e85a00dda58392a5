#pragma once

#include "app/frontend.h"

#include <QStringList>

// The workbench's front end on the command line: log entries to standard
// output as they happen, message boxes to standard error as "Caption: text".
// Nothing waits for an answer: there is no unsaved document on the command
// line, and file dialogs answer "cancelled".
class CliFrontEnd : public FrontEnd {
public:
    // printLog false: the log is kept, not printed (a command whose standard
    // output is its result, such as verify --json).
    explicit CliFrontEnd(bool printLog = true) : m_printLog(printLog) {}
    void AppendLog(const QString& entry) override;
    void SetStatusPanel(int, const QString&) override {}
    void SetCommandEnabled(Command, bool) override {}
    void SetDetectImage(int) override {}
    void Beep() override {}
    MessageReply ShowMessage(const QString& text, const QString& caption,
                             MessageButtons buttons, MessageIcon icon) override;
    QString AskOpenFileName(const QString&, const QString&) override { return QString(); }
    QString AskSaveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    void ProcessMessages() override {}

    // Captions of the message boxes shown so far, in order.
    const QStringList& Captions() const { return m_captions; }

private:
    bool m_printLog = true;
    QStringList m_captions;
};
