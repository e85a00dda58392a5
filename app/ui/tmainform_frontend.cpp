// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of its front end: the log pane, the status bar,
// message boxes and file dialogs.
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
#include "app/ui/status_bar_panel.h"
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

namespace {

// The workbench names its filters in the "Description|*.ext" form; file
// dialogs here take "Description (*.ext)".
QString QtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : QStringLiteral("%1 (%2)").arg(parts[i], pattern));
    }
    return filters.join(QStringLiteral(";;"));
}

// The extension of the filter's first pattern ("pro" for "*.pro").
QString DefaultSuffix(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// ---------------------------------------------------------------------------
// FrontEnd.

void TMainForm::AppendLog(const QString& entry)
{
    // Text the user has selected (to copy it) stays as selected: a selection
    // that reaches the end would otherwise take in every new line.
    const QTextCursor user = m_logPane->textCursor();
    if (!user.hasSelection()) {
        m_logPane->appendPlainText(entry);
        // The pane's own rule (follow when the view is at the end) loses the
        // end once the window grew and shrank again: it follows the log
        // unless the user scrolled up.
        if (m_logFollows)
            m_logPane->verticalScrollBar()->setValue(m_logPane->verticalScrollBar()->maximum());
        return;
    }
    const int anchor = user.anchor();
    const int position = user.position();
    m_logPane->appendPlainText(entry);
    QScrollBar* scroll = m_logPane->verticalScrollBar();
    const int shown = scroll->value();
    QTextCursor kept(m_logPane->document());
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    m_logPane->setTextCursor(kept);
    scroll->setValue(shown); // the view follows the log, not the selection
}

void TMainForm::SetStatusPanel(StatusPanel panel, const QString& text)
{
    SetPanelText(int(panel), text);
}

void TMainForm::SetPanelText(int panel, const QString& text)
{
    if (panel < 0 || panel > 2)
        return;
    QLabel* label = m_panels[size_t(panel)];
    // A long path keeps its start and its file name.
    static_cast<StatusBarPanel*>(label)->SetFullText(text);
    if (panel == 0)
        label->setToolTip(text);
    if (panel == 2) {
        m_portPanelText = text; // the detected port, or empty
        UpdatePortToolTip();
    }
}

void TMainForm::UpdatePortToolTip()
{
    // Which device each COM name stands for on this machine.
    const PortTable& table = PortTable::Current();
    const QList<PortEntry> entries = table.Entries();
    QStringList lines;
    if (entries.isEmpty()) {
        lines << QStringLiteral("No serial ports are mapped on this machine.");
        if (table.FollowsDevices())
            lines << QStringLiteral("A meter plugged in now is found by the next Detect.");
        lines << QStringLiteral("Set KESTRALIN_PORTS, as in COM1=/dev/ttyUSB0, to name one.");
    } else {
        lines << QStringLiteral("Serial ports:");
        const QString detected = m_portPanelText;
        for (const PortEntry& entry : entries) {
            QString line = QStringLiteral("%1 -> %2").arg(entry.name, entry.device);
            // A stable name also shows the node behind it, which other tools name.
            QStringList about;
            if (!entry.systemDevice.isEmpty() && entry.systemDevice != entry.device)
                about << entry.systemDevice;
            if (!entry.description.isEmpty())
                about << entry.description;
            if (!about.isEmpty())
                line += QStringLiteral(" (%1)").arg(about.join(QStringLiteral("; ")));
            if (!detected.isEmpty() && entry.name == detected)
                line += QStringLiteral("  [equipment]");
            lines << line;
        }
    }
    m_panels[2]->setToolTip(lines.join(QLatin1Char('\n')));
}

void TMainForm::SetCommandEnabled(Command command, bool enabled)
{
    const int i = int(command);
    if (i < 0 || i >= CommandCount)
        return;
    m_availability.SetRule(command, enabled);
    ApplyEnabled();
}

void TMainForm::SetDetectImage(DetectImage image)
{
    const int imageIndex = int(image);
    QAction* detect = Action(Command::ToolsDetect);
    detect->setIcon(ImageListIcon(imageIndex));
    detect->setProperty("imageIndex", imageIndex);
}

void TMainForm::Beep()
{
    QApplication::beep();
}

void TMainForm::ShowProgress(int done, int total)
{
    if (total <= 0) {
        HideTransferStatus();
        return;
    }
    // What a step counts: lines while sending, records while backing up or verifying.
    const QString unit = m_phase == TransferPhase::Detecting ? QStringLiteral("line") : PhaseUnit(m_phase);
    m_progress->setFormat(unit + (m_closeAfterTransfer ? QStringLiteral(" %v of %m, then closing") : QStringLiteral(" %v of %m")));
    if (m_closeAfterTransfer)
        statusBar()->clearMessage(); // the progress shows from here on, with the note of the close
    m_progress->setRange(0, total);
    m_progress->setValue(qBound(0, done, total));
    m_progress->setToolTip(StatusPanelText(0));
    ShowTransferStatus(QStringLiteral("%1 %2: %3 %4 of %5")
                           .arg(PhaseTitle(m_phase), m_phasePort.isEmpty() ? StatusPanelText(2) : m_phasePort, unit)
                           .arg(qBound(0, done, total))
                           .arg(total));
}

void TMainForm::PhaseBegun(const QString& port, TransferPhase phase, int total)
{
    m_phase = phase;
    m_phasePort = port;
    if (phase == TransferPhase::Detecting) {
        m_progress->setRange(0, 0); // busy: the scan waits on each port in turn
        ShowTransferStatus(QStringLiteral("Detecting..."));
        return;
    }
    // Until the first step is done the line is waited on: busy.
    m_progress->setRange(0, 0);
    ShowTransferStatus(total > 0 ? QStringLiteral("%1 %2: %3 0 of %4").arg(PhaseTitle(phase), port, PhaseUnit(phase)).arg(total)
                                 : QStringLiteral("%1 %2...").arg(PhaseTitle(phase), port));
}

void TMainForm::PortScanned(const PortScanEvent& scan)
{
    m_phase = TransferPhase::Detecting;
    m_progress->setRange(0, 0);
    ShowTransferStatus(QStringLiteral("Detecting: %1 of %2").arg(scan.port).arg(scan.count));
}

void TMainForm::ShowTransferStatus(const QString& text)
{
    m_transferStatus->setText(text);
    m_transferStatus->setToolTip(text);
    m_transferStatus->show();
    m_progress->show();
}

void TMainForm::HideTransferStatus()
{
    m_transferStatus->hide();
    m_transferStatus->clear();
    m_progress->hide();
    m_progress->setFormat(QLatin1String(ProgressFormat));
    m_phase = TransferPhase::Sending;
    m_phasePort.clear();
}

QString TMainForm::TransferStatusText() const
{
    return m_transferStatus->isVisible() ? m_transferStatus->text() : QString();
}

void TMainForm::ShowStatusMessage(const QString& text)
{
    statusBar()->showMessage(text, StatusMessageMs);
}

void TMainForm::ProcessMessages()
{
    // Pending paints and posted calls run, but no new command can start.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

MessageReply TMainForm::ShowMessage(const QString& text, const QString& caption,
                                    MessageButtons buttons, MessageIcon icon)
{
    return ShowMessageHere(text, caption, buttons, icon);
}

QString TMainForm::AskOpenFileName(const QString& title, const QString& filter)
{
    return AskOpenHere(title, filter);
}

QString TMainForm::AskSaveFileName(const QString& title, const QString& filter,
                                   const QString& presetName, const QString& folder)
{
    return AskSaveHere(title, filter, presetName, folder);
}

MessageReply TMainForm::ShowMessageHere(const QString& text, const QString& caption,
                                        MessageButtons buttons, MessageIcon icon)
{
    const MessageReply cancelled = buttons == MessageButtons::Ok ? MessageReply::Ok : MessageReply::Cancel;
    if (m_frontEnd->ShuttingDown())
        return cancelled;
    if (m_dialogHook) {
        DialogRequest request;
        request.kind = DialogRequest::Message;
        request.text = text;
        request.caption = caption;
        request.buttons = buttons;
        request.icon = icon;
        return m_dialogHook(request).reply;
    }
    QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("KestralinMessageBox"));
    box.setTextFormat(Qt::PlainText);
    QCheckBox* defaults = nullptr;
    if (buttons == MessageButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == MessageButtons::YesNo) {
        // Nothing happens unless the user says so.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else if (buttons == MessageButtons::SendHeldBlocks) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        defaults = new QCheckBox(QStringLiteral("Also send the &defaults for the blocks it lacks"), &box);
        defaults->setObjectName(QStringLiteral("SendDefaultsCheck"));
        box.setCheckBox(defaults);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageReply::Yes;
    case QMessageBox::No: return MessageReply::No;
    case QMessageBox::Ok: return defaults && defaults->isChecked() ? MessageReply::Yes : MessageReply::Ok;
    default: return cancelled;
    }
}

QString TMainForm::AskOpenHere(const QString& title, const QString& filter, const QString& folder)
{
    if (m_frontEnd->ShuttingDown())
        return {};
    const FileKind kind = KindOfFilter(filter);
    const QString start = DialogFolder(kind, folder);
    QString chosen;
    if (m_dialogHook) {
        DialogRequest request;
        request.kind = DialogRequest::OpenFile;
        request.caption = title;
        request.filter = filter;
        request.folder = start;
        chosen = m_dialogHook(request).fileName;
    } else {
        QFileDialog dialog(this, title);
        SetUpFileDialog(dialog);
        dialog.setObjectName(QStringLiteral("OpenProDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QtFilter(filter));
        dialog.setDefaultSuffix(DefaultSuffix(filter));
        dialog.setDirectory(start);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    RememberFolder(kind, chosen);
    return chosen;
}

QString TMainForm::DialogFolder(FileKind kind, const QString& given) const
{
    if (!given.isEmpty() && QFileInfo(given).isDir())
        return given;
    const Document& document = m_workbench->GetDocument();
    return StartFolder(kind, document.Present() ? document.FileName() : QString());
}

FileKind TMainForm::KindOfFilter(const QString& filter)
{
    if (filter.contains(QLatin1String("Channel"), Qt::CaseInsensitive))
        return FileKind::Channel;
    return filter.contains(QLatin1String("Trace"), Qt::CaseInsensitive) ? FileKind::Trace : FileKind::Profile;
}

QString TMainForm::AskSaveHere(const QString& title, const QString& filter,
                               const QString& presetName, const QString& folder)
{
    if (m_frontEnd->ShuttingDown())
        return {};
    const FileKind kind = KindOfFilter(filter);
    const QString start = DialogFolder(kind, folder);
    if (m_dialogHook) {
        DialogRequest request;
        request.kind = DialogRequest::SaveFile;
        request.caption = title;
        request.filter = filter;
        request.presetName = presetName;
        request.folder = start;
        const QString chosen = m_dialogHook(request).fileName;
        RememberFolder(kind, chosen);
        return chosen;
    }
    QFileDialog dialog(this, title);
    SetUpFileDialog(dialog);
    dialog.setObjectName(QStringLiteral("SaveProDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilter(QtFilter(filter));
    dialog.setDefaultSuffix(DefaultSuffix(filter));
    dialog.setSizeGripEnabled(true);
    dialog.setDirectory(start);
    if (!presetName.isEmpty())
        dialog.selectFile(QFileInfo(presetName).fileName());
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog.selectedFiles().first();
        const QFileInfo info(chosen);
        if (info.absoluteDir().exists()) {
            RememberFolder(kind, chosen);
            return chosen;
        }
        // The folder must exist: say so and ask again.
        QMessageBox::warning(&dialog, title,
                             QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(info.absolutePath())));
    }
}

