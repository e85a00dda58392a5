// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/command_availability.h"
#include "app/frontend.h"
#include "app/workflow_runner.h"
#include "base/settings.h"
#include "profile/profile_diff.h"
#include "tools/ui/file_dialogs.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStackedLayout;
class QThread;
class QToolBar;
class QToolButton;
class FleetWindow;
class PortWatcher;
class SerialTraceControl;
class TMonitorDlg;
class CompareDialog;
class SendSelectedDialog;
class GuiThreadFrontEnd;
class TProfile;
class Workbench;

// The main window: menus, tool bar, log pane and status bar over the
// workbench, which holds the document and runs the workflows. Detect, Send and
// Receive run on a worker thread; their front-end calls come back here through
// a GuiThreadFrontEnd, so the window keeps painting while the serial line
// works and implements only the GUI-thread side of its front end.
class TMainForm : public QMainWindow, public FrontEnd {
    Q_OBJECT

public:
    // First place and outer size of the window.
    static constexpr int FirstLeft = 244;
    static constexpr int FirstTop = 339;
    static constexpr int FirstWidth = 544;
    static constexpr int FirstHeight = 189;
    static constexpr int ToolBarHeight = 29;
    static constexpr int PanelWidths[3] = {270, 150, 50};

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // What the editors and tools use.
    Workbench& GetWorkbench() { return *m_workbench; }
    TProfile& GetProfile();
    void MarkModified();
    int GetDetectedModel() const;
    bool Detected() const;
    QString StatusPanelText(int panel) const;
    // The log sink: one entry into the log pane and the log file. GUI thread only.
    void Log(const QString& entry);
    QPlainTextEdit* LogPane() const { return m_logPane; }

    QAction* Action(Command command) const { return m_actions[size_t(command)]; }
    QToolButton* DetectButton() const { return m_toolButDetect; }
    // Tools > "Verify after sending", "Back up the equipment before sending"
    // (checkable, remembered in the settings, on by default), "Send
    // selected...", "Compare with equipment"; File > "Open backup...",
    // "Compare with file...".
    QAction* VerifyAction() const { return m_verifyAction; }
    QAction* BackupAction() const { return m_backupAction; }
    QAction* SendSelectedAction() const { return m_sendSelectedAction; }
    QAction* CompareEquipmentAction() const { return m_compareEquipmentAction; }
    QAction* OpenBackupAction() const { return m_openBackupAction; }
    QAction* CompareFileAction() const { return m_compareFileAction; }
    // Settings keys of the two checkable commands.
    static constexpr const char* VerifySettingsKey = Settings::VerifyAfterSending.key;
    static constexpr const char* BackupSettingsKey = Settings::BackupBeforeSending.key;
    SerialTraceControl* SerialTraceCommand() const { return m_serialTrace; }

    // Opens a file given on the command line, as File Open does after its dialog.
    bool OpenFileAtStart(const QString& path);
    // `kestralin --monitor`: the Monitor command becomes available.
    void AllowMonitor(bool allowed);

    // A Detect, Send or Receive is running on the worker thread.
    bool TransferRunning() const { return m_runner && m_runner->Running(); }

    // Tools > "Program several meters..." and Tools > "Fast detection (all
    // ports at once)" (checkable, kept in the settings).
    QAction* FleetAction() const { return m_fleetAction; }
    QAction* FastDetectionAction() const { return m_fastDetectionAction; }
    // The fleet window, once it has been opened (null before).
    FleetWindow* GetFleetWindow() const { return m_fleetWindow; }

    // For a launcher that needs a workflow's result before it goes on (the
    // monitor's detection): runs job on the worker thread as Detect runs,
    // the window painting meanwhile, and returns when it has ended. false:
    // nothing was run because a transfer is running, or the user closed the
    // window meanwhile; the launcher then stops, and the window closes once
    // its handler has returned.
    bool RunWorkflowAndWait(const std::function<void()>& job);

    // Tests answer the window's message boxes and file dialogs through this
    // hook instead of showing them. It runs on the GUI thread.
    struct DialogRequest {
        // OpenBackup: File > "Open backup..." (folder: the backup folder).
        enum Kind { Message, OpenFile, SaveFile, OpenBackup } kind = Message;
        QString text;      // message text
        QString caption;   // message caption or dialog title
        MessageButtons buttons = MessageButtons::Ok;
        MessageIcon icon = MessageIcon::Information;
        QString filter;
        QString presetName;
        QString folder;
    };
    struct DialogAnswer {
        MessageReply reply = MessageReply::Cancel;
        QString fileName; // empty: cancelled
    };
    using DialogHook = std::function<DialogAnswer(const DialogRequest&)>;
    void SetDialogHook(DialogHook hook) { m_dialogHook = std::move(hook); }

    // FrontEnd, GUI thread only (the workbench reaches it through m_frontEnd).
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
    void ProcessMessages() override;
    void ShowProgress(int done, int total) override;
    void ShowStatusMessage(const QString& text) override;
    // The status bar names what the line is doing: "Sending COM3: line 20 of 69".
    void PhaseBegun(const QString& port, TransferPhase phase, int total) override;
    void PortScanned(const PortScanEvent& scan) override;
    // "Backing up COM3: record 25 of 69", "Detecting: COM5 of 16"; empty when idle.
    QString TransferStatusText() const;
    // Where a file dialog starts: given when it is a folder, else the open
    // document's folder, else the folder last used for files of this kind.
    QString DialogFolder(FileKind kind, const QString& given) const;
    // Size and place into the settings, for the next start; a place that
    // was shrunk onto this screen and not changed since stays as it was.
    void SaveWindowGeometry();

public slots:
    void FileNewExecute();
    void FileOpenExecute();
    void FileSaveExecute();
    void FileSaveAsExecute();
    void FileExitExecute();
    void EditPointExecute();
    void EditConfigExecute();
    void EditMessageExecute();
    void SendDataExecute();
    void ReceiveDataExecute();
    void ToolsEditorExecute();
    void ToolsTermExecute();
    void ToolsMonitorExecute();
    void ToolsDetectExecute();
    void HelpAboutExecute();
    // The safe-programming commands (not among the 15 commands of old).
    void FileOpenBackupExecute();
    void FileCompareFileExecute();
    void EditImportTranspondersExecute();
    void EditExportPointsExecute();
    void ToolsSendSelectedExecute();
    void ToolsCompareEquipmentExecute();
    void ToolsFleetExecute();
    void ToolsFastDetectionToggled(bool on);

signals:
    // A worker run has ended and the commands are enabled again.
    void TransferFinished();
    // A worker run has started.
    void TransferStarted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateActions();
    void CreateSafetyActions();
    // The Send options the two checkable commands give.
    void ApplySendOptions();
    void ShowComparison(const QString& otherName, const QList<ProfileDifference>& differences,
                        ProfileBlocks compared);
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateLogPane();
    // The dialogs and tool windows, created once after the window: about
    // box, text editor, error window and password dialog (the editors keep
    // references to them), the three editors, the monitor.
    void CreateDialogs();

    // Logs startText, runs the tool, logs exitText; each text is followed by
    // a time stamp.
    void RunLoggedTool(const QString& startText, const QString& exitText, const std::function<void()>& run);
    void RunModalTool(const QString& startText, const QString& exitText, QDialog& dialog);

    // Runs a workflow of the workbench on the worker thread, with every
    // command that could touch the port, the profile or the file lines
    // disabled meanwhile.
    void RunOnWorker(const std::function<void()>& job);
    void WorkerFinished();
    void WaitForWorker();
    void ApplyEnabled();
    void UpdatePortToolTip();
    // The default port table: a watcher that tells when devices come or go.
    void WatchPorts();
    void PortsChanged();
    void SetPanelText(int panel, const QString& text);
    MessageReply ShowMessageHere(const QString& text, const QString& caption,
                                 MessageButtons buttons, MessageIcon icon);
    QString AskOpenHere(const QString& title, const QString& filter, const QString& folder = QString());
    QString AskBackupHere(const QString& folder);
    static FileKind KindOfFilter(const QString& filter);
    QString AskSaveHere(const QString& title, const QString& filter,
                        const QString& presetName, const QString& folder);

    // Forwards the worker's calls to this thread; outlives the workbench.
    std::unique_ptr<GuiThreadFrontEnd> m_frontEnd;
    std::unique_ptr<Workbench> m_workbench;
    std::array<QAction*, CommandCount> m_actions{};
    // Runs Detect, Send and Receive off the GUI thread; made after the
    // workbench, so it goes (and waits for its workflow) first.
    std::unique_ptr<WorkflowRunner> m_runner;
    // What the workbench's rules say for each command; while a transfer runs
    // the commands it could disturb are held disabled on top of this.
    CommandAvailability m_availability;
    // The port panel's text as the workbench gave it: the detected port.
    QString m_portPanelText;
    QToolBar* m_toolBar1 = nullptr;
    QToolButton* m_toolButDetect = nullptr;
    QPlainTextEdit* m_logPane = nullptr;
    std::array<QLabel*, 3> m_panels{};
    QProgressBar* m_progress = nullptr;
    QLabel* m_transferStatus = nullptr; // what the line is doing, beside the progress
    TransferPhase m_phase = TransferPhase::Sending;
    QString m_phasePort;
    // Takes the transfer's status and progress away (the work has ended).
    void HideTransferStatus();
    void ShowTransferStatus(const QString& text);
    PortWatcher* m_portWatcher = nullptr;
    bool m_portsChangedMeanwhile = false; // devices changed while a workflow ran
    bool m_closeAfterTransfer = false;
    bool m_closed = false; // the exit steps have run
    bool m_firstShow = true;
    bool m_geometryRestored = false; // size and place as the user left them
    bool m_geometryClamped = false;  // ... moved and shrunk onto this screen
    QSize m_restoredSize;            // the size the start gave the window
    bool m_logFollows = true; // the log pane shows its end as lines come in
    DialogHook m_dialogHook;

    // Dialogs and tool windows (owned as children of the window); a launcher
    // whose dialog is not part of the program does nothing.
    QDialog* m_aboutBox = nullptr;
    QDialog* m_scratchPad = nullptr;
    QDialog* m_cfgEditorDlg = nullptr;
    QDialog* m_detPointsDlg = nullptr;
    QDialog* m_messEditDlg = nullptr;
    TMonitorDlg* m_monitorDlg = nullptr;
    SendSelectedDialog* m_sendSelectedDialog = nullptr;
    CompareDialog* m_compareDialog = nullptr;

    QAction* m_verifyAction = nullptr;
    QAction* m_backupAction = nullptr;
    QAction* m_sendSelectedAction = nullptr;
    QAction* m_compareEquipmentAction = nullptr;
    QAction* m_openBackupAction = nullptr;
    QAction* m_compareFileAction = nullptr;
    QAction* m_importTranspondersAction = nullptr;
    QAction* m_exportPointsAction = nullptr;
    FleetWindow* m_fleetWindow = nullptr;     // made at first use
    QAction* m_fleetAction = nullptr;
    QAction* m_fastDetectionAction = nullptr;
    SerialTraceControl* m_serialTrace = nullptr; // Tools > "Serial trace..."
};
