// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frontend.h"

#include <QList>
#include <QStringList>

#include <functional>

// A front end that writes down everything the workbench tells it, in order,
// and answers questions from a script.
class RecorderFrontEnd : public FrontEnd {
public:
    struct Message {
        QString text;
        QString caption;
        MessageButtons buttons;
        MessageIcon icon;
    };
    struct SaveQuestion {
        QString title, filter, presetName, folder;
    };

    void AppendLog(const QString& entry) override
    {
        log << entry;
        events << QStringLiteral("log:") + entry;
    }
    void SetStatusPanel(StatusPanel panel, const QString& text) override
    {
        panels[int(panel)] = text;
        events << QStringLiteral("panel%1:%2").arg(int(panel)).arg(text);
    }
    void SetCommandEnabled(Command command, bool enabled) override
    {
        enabledState[int(command)] = enabled;
        events << QStringLiteral("enable%1:%2").arg(int(command)).arg(enabled ? 1 : 0);
    }
    void SetDetectImage(DetectImage image) override
    {
        detectImage = int(image);
        events << QStringLiteral("image:%1").arg(int(image));
    }
    void Beep() override
    {
        ++beeps;
        events << QStringLiteral("beep");
    }
    MessageReply ShowMessage(const QString& text, const QString& caption,
                             MessageButtons buttons, MessageIcon icon) override
    {
        messages.append(Message {text, caption, buttons, icon});
        events << QStringLiteral("message:%1|%2").arg(caption, text);
        if (buttons == MessageButtons::Ok)
            return MessageReply::Ok;
        return replies.isEmpty() ? MessageReply::Cancel : replies.takeFirst();
    }
    QString AskOpenFileName(const QString&, const QString&) override
    {
        events << QStringLiteral("ask-open");
        return openNames.isEmpty() ? QString() : openNames.takeFirst();
    }
    QString AskSaveFileName(const QString& title, const QString& filter,
                            const QString& presetName, const QString& folder) override
    {
        saveQuestions.append(SaveQuestion {title, filter, presetName, folder});
        events << QStringLiteral("ask-save");
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }
    void ProcessMessages() override {}
    void ShowProgress(int done, int total) override
    {
        progress.append({done, total});
        if (onProgress)
            onProgress(done, total);
    }

    // Log entries from the first one equal to `from` on (all when absent).
    QStringList LogFrom(const QString& from) const
    {
        const qsizetype at = log.indexOf(from);
        return at < 0 ? QStringList() : log.mid(at);
    }
    bool Enabled(Command command) const { return enabledState[int(command)]; }

    QStringList events;
    QStringList log;
    QString panels[3];
    bool enabledState[CommandCount] = {};
    int detectImage = -1;
    int beeps = 0;
    QList<Message> messages;
    QList<SaveQuestion> saveQuestions;
    QList<QPair<int, int>> progress;

    // Script: answers to questions, then file names of the dialogs ("" = cancel).
    QList<MessageReply> replies;
    QStringList openNames;
    QStringList saveNames;
    std::function<void(int, int)> onProgress;
};
