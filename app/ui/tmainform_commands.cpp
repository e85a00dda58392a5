// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands and the worker they run workflows on.
#include "app/ui/tmainform.h"
#include "app/ui/tmainform_texts.h"

#include "app/backup_store.h"
#include "app/command_availability.h"
#include "app/gui_thread_frontend.h"
#include "app/workflow_runner.h"
#include "app/ui/backup_chooser.h"
#include "app/ui/image_list.h"
#include "app/ui/compare_dialog.h"
#include "app/ui/fleet_window.h"
#include "app/ui/send_selected_dialog.h"
#include "app/ui/serial_trace_control.h"
#include "app/ui/window_geometry.h"
#include "app/workbench.h"
#include "base/settings.h"
#include "editors/ui/tcfgeditordlg.h"
#include "editors/ui/tdetpointsdlg.h"
#include "editors/transponders/points_export.h"
#include "editors/ui/tformerror.h"
#include "editors/ui/tmesseditdlg.h"
#include "editors/ui/tpassworddlg.h"
#include "app/monitor_launcher.h"
#include "monitor/ui/tmonitordlg.h"
#include "link/port_table.h"
#include "link/port_watcher.h"
#include "base/program_info.h"
#include "tools/ui/file_dialogs.h"
#include "tools/ui/taboutbox.h"
#include "tools/ui/terminal_window.h"
#include "tools/ui/tscratchpad.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>


using namespace MainFormText;

// ---------------------------------------------------------------------------
// Commands.

void TMainForm::FileNewExecute()
{
    m_workbench->FileNewExecute();
}

void TMainForm::FileOpenExecute()
{
    m_workbench->FileOpenExecute();
}

void TMainForm::FileSaveExecute()
{
    m_workbench->FileSaveExecute();
}

void TMainForm::FileSaveAsExecute()
{
    m_workbench->FileSaveAsExecute();
}

void TMainForm::FileExitExecute()
{
    close();
}

void TMainForm::EditPointExecute()
{
    if (m_detPointsDlg)
        RunModalTool(QStringLiteral("Edit: MPoints editor started at "), QStringLiteral("Edit: MPoints editor exit at "), *m_detPointsDlg);
}

void TMainForm::EditImportTranspondersExecute()
{
    if (!m_detPointsDlg || !m_availability.Enabled(Command::EditPoint))
        return;
    // The import runs inside the points editor: its OK keeps the points,
    // its Cancel puts them back, as for any edit.
    static_cast<TDetPointsDlg*>(m_detPointsDlg)->ImportOnNextOpening();
    EditPointExecute();
}

void TMainForm::EditExportPointsExecute()
{
    if (!m_availability.Enabled(Command::EditPoint))
        return;
    const QString path = AskSaveHere(QStringLiteral("Export points"), QStringLiteral("Channel files (*.conf)"),
                                     QStringLiteral("points.conf"), QString());
    if (path.isEmpty())
        return;
    const TProfile& profile = GetProfile();
    if (const auto error = PointsExport::Write(path, PointsExport::Text(profile))) {
        ShowMessageHere(*error, QStringLiteral("Kestralin error"), MessageButtons::Ok, MessageIcon::Stop);
        return;
    }
    Log(QStringLiteral("export points to %1").arg(QDir::toNativeSeparators(path)));
    const QStringList notes = PointsExport::Notes(profile);
    for (const QString& note : notes)
        Log(QStringLiteral("export points: %1 (imported again it would differ)").arg(note));
}

void TMainForm::EditConfigExecute()
{
    if (m_cfgEditorDlg)
        RunModalTool(QStringLiteral("Edit: configuration editor started at "), QStringLiteral("Edit: configuration editor exit at "), *m_cfgEditorDlg);
}

void TMainForm::EditMessageExecute()
{
    if (m_messEditDlg)
        RunModalTool(QStringLiteral("Edit: text messages editor started at "), QStringLiteral("Edit: text messages editor exit at "), *m_messEditDlg);
}

void TMainForm::SendDataExecute()
{
    ApplySendOptions();
    RunOnWorker([this] { m_workbench->SendDataExecute(); });
}

void TMainForm::ToolsSendSelectedExecute()
{
    if (TransferRunning() || !m_availability.Rule(Command::SendData))
        return;
    if (!m_sendSelectedDialog) {
        m_sendSelectedDialog = new SendSelectedDialog(this);
    }
    if (m_sendSelectedDialog->exec() != QDialog::Accepted)
        return;
    const ProfileBlocks blocks = m_sendSelectedDialog->Blocks();
    if (blocks.IsEmpty())
        return;
    ApplySendOptions();
    RunOnWorker([this, blocks] { m_workbench->SendSelectedExecute(blocks); });
}

void TMainForm::ToolsCompareEquipmentExecute()
{
    if (TransferRunning() || !m_availability.Rule(Command::SendData))
        return;
    Workbench::EquipmentComparison comparison;
    if (!RunWorkflowAndWait([this, &comparison] { comparison = m_workbench->CompareWithEquipment(); }))
        return;
    if (!comparison.read) {
        ShowMessageHere(QStringLiteral("Unable to compare with the equipment: it could not be read.\n")
                            + comparison.problems.join(QLatin1Char('\n')),
                        QStringLiteral("Kestralin error"), MessageButtons::Ok, MessageIcon::Stop);
        return;
    }
    ShowComparison(QStringLiteral("the equipment on %1").arg(m_workbench->DetectedPortName()), comparison.differences,
                   comparison.blocks);
}

void TMainForm::FileCompareFileExecute()
{
    if (TransferRunning() || !m_availability.Rule(Command::SendData))
        return;
    const QString path = AskOpenHere(QStringLiteral("Compare with file"), QStringLiteral("PRO files (*.pro)"));
    if (path.isEmpty())
        return;
    QList<ProfileDifference> differences;
    ProfileBlocks blocks;
    QString error;
    if (!m_workbench->CompareWithFile(path, &differences, &blocks, &error)) {
        ShowMessageHere(QStringLiteral("Unable to compare with the file\n") + error, QStringLiteral("Kestralin error"),
                        MessageButtons::Ok, MessageIcon::Stop);
        return;
    }
    Log(QStringLiteral("compare with file %1: %2").arg(QDir::toNativeSeparators(path),
        differences.isEmpty() ? QStringLiteral("no differences") : DifferenceCountText(differences.size())));
    ShowComparison(QFileInfo(path).fileName(), differences, blocks);
}

void TMainForm::FileOpenBackupExecute()
{
    if (TransferRunning() || !m_workbench->UnsavedChangesPrompt())
        return;
    const QString folder = BackupStore::DefaultFolder();
    QDir().mkpath(folder);
    const QString path = AskBackupHere(folder);
    if (!path.isEmpty())
        m_workbench->OpenFile(path);
}

QString TMainForm::AskBackupHere(const QString& folder)
{
    if (m_frontEnd->ShuttingDown())
        return {};
    if (m_dialogHook) {
        DialogRequest request;
        request.kind = DialogRequest::OpenBackup;
        request.caption = QStringLiteral("Open backup");
        request.folder = folder;
        return m_dialogHook(request).fileName;
    }
    BackupChooser chooser(folder, this);
    if (chooser.exec() == QDialog::Accepted)
        return chooser.ChosenPath();
    if (chooser.OtherFileWanted())
        return AskOpenHere(QStringLiteral("Open backup"), QStringLiteral("PRO files (*.pro)"), folder);
    return {};
}

void TMainForm::ShowComparison(const QString& otherName, const QList<ProfileDifference>& differences,
                               ProfileBlocks compared)
{
    if (!m_compareDialog)
        m_compareDialog = new CompareDialog(this);
    m_compareDialog->ShowDifferences(otherName, differences, compared);
    m_compareDialog->exec();
}

void TMainForm::ReceiveDataExecute()
{
    RunOnWorker([this] { m_workbench->ReceiveDataExecute(); });
}

void TMainForm::ToolsDetectExecute()
{
    RunOnWorker([this] { m_workbench->ToolsDetectExecute(); });
}

void TMainForm::ToolsEditorExecute()
{
    if (!m_scratchPad)
        return;
    m_workbench->EnableCommand(Command::ToolsEditor, false);
    RunModalTool(QStringLiteral("Tools: text editor started at "), QStringLiteral("Tools: text editor exit at "), *m_scratchPad);
    m_workbench->EnableCommand(Command::ToolsEditor, true);
}

void TMainForm::ToolsTermExecute()
{
    m_workbench->EnableCommand(Command::ToolsTerm, false);
    RunLoggedTool(QStringLiteral("Tools: terminal started at "), QStringLiteral("Tools: terminal exit at "), [this] {
        // The port the terminal offers first is the detected one: only while its device is there.
        m_workbench->RefreshPorts();
        UpdatePortToolTip();
        TerminalHost host;
        host.log = [this](const QString& line) { Log(line); };
        host.detected = Detected();
        host.detectedPortName = m_workbench->DetectedPortName();
        TerminalWindow::RunSession(host, this);
    });
    m_workbench->EnableCommand(Command::ToolsTerm, true);
}

void TMainForm::ToolsMonitorExecute()
{
    // The command is only enabled by `kestralin --monitor` (AllowMonitor).
    // The scan, when nothing was found yet, runs on the worker thread; the
    // dialog runs its exchanges on its own thread.
    if (!m_monitorDlg || TransferRunning())
        return;
    MonitorLauncher launcher(
        *m_workbench,
        [this](SerialPort& port, TProfile& profile) { return m_monitorDlg->RunModal(port, profile); },
        [this] { return RunWorkflowAndWait([this] { m_workbench->Detect(); }); });
    launcher.ToolsMonitorExecute();
}

void TMainForm::HelpAboutExecute()
{
    if (m_aboutBox)
        m_aboutBox->exec();
}

void TMainForm::RunLoggedTool(const QString& startText, const QString& exitText, const std::function<void()>& run)
{
    Log(startText + m_workbench->TimeStamp());
    run();
    Log(exitText + m_workbench->TimeStamp());
}

void TMainForm::RunModalTool(const QString& startText, const QString& exitText, QDialog& dialog)
{
    RunLoggedTool(startText, exitText, [&dialog] { dialog.exec(); });
}

// ---------------------------------------------------------------------------
// The worker thread.

void TMainForm::RunOnWorker(const std::function<void()>& job)
{
    m_runner->Start(job); // Starting: the commands are held, TransferStarted
}

void TMainForm::WorkerFinished()
{
    HideTransferStatus();
    // The note of the coming close goes; the transfer's result stays.
    if (statusBar()->currentMessage() == QLatin1String(ClosingMessage))
        statusBar()->clearMessage();
    ApplyEnabled();
    if (m_portsChangedMeanwhile) {
        m_portsChangedMeanwhile = false;
        PortsChanged();
    }
    UpdatePortToolTip();
    emit TransferFinished();
    if (m_closeAfterTransfer && m_runner->WaitDepth() == 0 && !m_frontEnd->ShuttingDown()) {
        m_closeAfterTransfer = false;
        close();
    }
}

bool TMainForm::RunWorkflowAndWait(const std::function<void()>& job)
{
    if (!m_runner->RunAndWait(job))
        return false;
    if (m_closeAfterTransfer) {
        // Closed while waiting: close once the launcher has returned.
        m_closeAfterTransfer = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
    return true;
}

void TMainForm::WaitForWorker()
{
    m_closeAfterTransfer = false;
    m_runner->WaitForEnd();
}

void TMainForm::ApplyEnabled()
{
    m_availability.SetBusy(TransferRunning());
    m_availability.SetFleetBusy(m_fleetWindow && m_fleetWindow->Busy());
    for (int i = 0; i < CommandCount; ++i) {
        if (m_actions[size_t(i)])
            m_actions[size_t(i)]->setEnabled(m_availability.Enabled(Command(i)));
    }
    using Extra = CommandAvailability::Extra;
    for (auto [action, extra] : {std::pair {m_sendSelectedAction, Extra::SendSelected},
                                 std::pair {m_compareEquipmentAction, Extra::CompareEquipment},
                                 std::pair {m_compareFileAction, Extra::CompareFile},
                                 std::pair {m_openBackupAction, Extra::OpenBackup}}) {
        if (action)
            action->setEnabled(m_availability.Enabled(extra));
    }
    // Both work on the detection points, as Edit Point does.
    for (QAction* action : {m_importTranspondersAction, m_exportPointsAction}) {
        if (action)
            action->setEnabled(m_availability.Enabled(Command::EditPoint));
    }
    if (m_serialTrace)
        m_serialTrace->Action()->setEnabled(m_availability.Enabled(Extra::SerialTrace));
}

void TMainForm::ToolsFastDetectionToggled(bool on)
{
    m_workbench->SetFastDetection(on);
    Settings::SetValue(Settings::FastDetection, on);
}

void TMainForm::ToolsFleetExecute()
{
    if (!m_fleetWindow) {
        m_fleetWindow = new FleetWindow(*this);
        connect(m_fleetWindow, &FleetWindow::BusyChanged, this, [this](bool busy) {
            ApplyEnabled();
            if (!busy && m_closeAfterTransfer && !TransferRunning()) {
                m_closeAfterTransfer = false;
                close();
            }
        });
    }
    m_fleetWindow->show();
    m_fleetWindow->raise();
    m_fleetWindow->activateWindow();
}
