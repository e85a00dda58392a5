// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/transfer_events.h"

#include <QString>

// The commands of the main window, in the order of its action list.
enum class Command {
    FileNew, FileOpen, FileSave, FileSaveAs, FileExit,
    EditPoint, EditConfig, EditMessage,
    SendData, ReceiveData, ToolsEditor, ToolsTerm, ToolsMonitor, ToolsDetect,
    HelpAbout
};
inline constexpr int CommandCount = 15;

// The panels of the main window's status bar.
enum class StatusPanel { FileName, Model, Port };
inline constexpr int StatusPanelCount = 3;
// What the Detect tool button shows (the numbers are its images in the image list).
enum class DetectImage { NotFound = 13, Found = 14 };

enum class MessageIcon { Information, Warning, Stop, Question };
// YesNo: No is the default. SendHeldBlocks: the notice of a partial
// document before a Send, with OK, Cancel and a check box "also send the
// defaults for the rest": Ok sends the blocks held, Yes (the box ticked)
// sends the defaults for the rest too, Cancel sends nothing.
enum class MessageButtons { Ok, YesNoCancel, YesNo, SendHeldBlocks };
enum class MessageReply { Ok, Yes, No, Cancel };

// What the workbench needs of whoever shows it: the main window, the
// command-line tool, or a test recorder. Calls come from the thread that runs
// the workflow; a window puts a GuiThreadFrontEnd in front of itself, so its
// own implementation runs on the GUI thread only. The transfers' events
// (phase, problem, port scanned; see TransferEvents) reach it the same way.
class FrontEnd : public TransferEvents {
public:
    virtual ~FrontEnd() = default;

    // One log entry; an entry holding a line break shows as two lines.
    virtual void AppendLog(const QString& entry) = 0;
    // The file name, the model name, the port name.
    virtual void SetStatusPanel(StatusPanel panel, const QString& text) = 0;
    virtual void SetCommandEnabled(Command command, bool enabled) = 0;
    // The Detect tool button: equipment found or not.
    virtual void SetDetectImage(DetectImage image) = 0;
    virtual void Beep() = 0;
    virtual MessageReply ShowMessage(const QString& text, const QString& caption,
                                     MessageButtons buttons, MessageIcon icon) = 0;
    // File dialogs; an empty result means the user cancelled.
    virtual QString AskOpenFileName(const QString& title, const QString& filter) = 0;
    virtual QString AskSaveFileName(const QString& title, const QString& filter,
                                    const QString& presetName, const QString& folder) = 0;
    // Whether a question reaches a person; where none does (the command
    // line) a workflow decides by its options instead of asking.
    virtual bool CanAsk() const { return true; }
    // Let pending window events run (a no-op where nothing paints).
    virtual void ProcessMessages() = 0;
    // Progress of a transfer: step done of total; total 0 hides it.
    virtual void ShowProgress(int done, int total) { (void)done; (void)total; }
    // A short result where the user looks after a transfer ("Sent 69 lines").
    virtual void ShowStatusMessage(const QString& text) { (void)text; }
    // The line a Send stopped at, once the log lines are written: a stop box
    // unless the front end says it in its own way (the command line does).
    virtual void ShowSendStopped(const QString& text)
    {
        ShowMessage(text, QStringLiteral("Kestralin error"), MessageButtons::Ok, MessageIcon::Stop);
    }
};
