// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for the main window's widget tests: scripted answers to its message
// boxes and file dialogs, and the log pane as lines.

#include "app/ui/tmainform.h"

#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

// Answers the window's questions in order and records what was asked. A
// question beyond the script is answered Cancel (or with no file) and noted.
class ScriptedDialogs {
public:
    using Request = TMainForm::DialogRequest;
    using Answer = TMainForm::DialogAnswer;

    explicit ScriptedDialogs(TMainForm& form)
    {
        form.SetDialogHook([this](const Request& request) {
            m_asked << request;
            if (m_answers.isEmpty()) {
                ++m_unexpected;
                return Answer{};
            }
            return m_answers.takeFirst();
        });
    }

    ScriptedDialogs& Reply(MessageReply reply)
    {
        Answer answer;
        answer.reply = reply;
        m_answers << answer;
        return *this;
    }
    ScriptedDialogs& File(const QString& path) // empty: the user cancels the dialog
    {
        Answer answer;
        answer.fileName = path;
        m_answers << answer;
        return *this;
    }

    const QList<Request>& Asked() const { return m_asked; }
    int Unexpected() const { return m_unexpected; }
    int Unused() const { return int(m_answers.size()); }
    void Clear()
    {
        m_asked.clear();
        m_answers.clear();
        m_unexpected = 0;
    }

private:
    QList<Answer> m_answers;
    QList<Request> m_asked;
    int m_unexpected = 0;
};

inline QStringList LogLines(const TMainForm& form)
{
    return form.LogPane()->toPlainText().split(QLatin1Char('\n'));
}

inline int CountLines(const QStringList& lines, const QString& text)
{
    return int(lines.count(text));
}

inline int CountStartingWith(const QStringList& lines, const QString& start)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.startsWith(start) ? 1 : 0;
    return n;
}
