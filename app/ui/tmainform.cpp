// SPDX-License-Identifier: GPL-3.0-or-later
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

struct ActionSpec {
    Command command;
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;
    int image; // -1: none
    bool enabled;
    void (TMainForm::*handler)();
    QKeySequence::StandardKey key;
};

const ActionSpec ActionSpecs[CommandCount] = {
    {Command::FileNew, "FileNew", "File", "&New", "Create file", 1, true, &TMainForm::FileNewExecute, QKeySequence::New},
    {Command::FileOpen, "FileOpen", "File", "&Open", "Open file", 2, true, &TMainForm::FileOpenExecute, QKeySequence::Open},
    {Command::FileSave, "FileSave", "File", "&Save", "Save file", 3, false, &TMainForm::FileSaveExecute, QKeySequence::Save},
    {Command::FileSaveAs, "FileSaveAs", "File", "Save &As", "Save file as", -1, false, &TMainForm::FileSaveAsExecute, QKeySequence::SaveAs},
    {Command::FileExit, "FileExit", "File", "E&xit", "Exit application", 0, true, &TMainForm::FileExitExecute, QKeySequence::Quit},
    {Command::EditPoint, "EditPoint", "Edit", "&Point", "Edit detection points", 4, false, &TMainForm::EditPointExecute, QKeySequence::UnknownKey},
    {Command::EditConfig, "EditConfig", "Edit", "&Config", "Edit equipment configuration", 5, false, &TMainForm::EditConfigExecute, QKeySequence::UnknownKey},
    {Command::EditMessage, "EditMessage", "Edit", "&Message", "Edit text messages", 6, false, &TMainForm::EditMessageExecute, QKeySequence::UnknownKey},
    {Command::SendData, "SendData", "Tools", "&Send", "Send data to equipment", 9, false, &TMainForm::SendDataExecute, QKeySequence::UnknownKey},
    {Command::ReceiveData, "ReceiveData", "Tools", "&Receive", "Receive data from the equipment", 10, true, &TMainForm::ReceiveDataExecute, QKeySequence::UnknownKey},
    {Command::ToolsEditor, "ToolsEditor", "Tools", "&Editor", "Text editor application", 7, true, &TMainForm::ToolsEditorExecute, QKeySequence::UnknownKey},
    {Command::ToolsTerm, "ToolsTerm", "Tools", "&Terminal", "Terminal for remote control", 8, true, &TMainForm::ToolsTermExecute, QKeySequence::UnknownKey},
    {Command::ToolsMonitor, "ToolsMonitor", "Tools", "&Monitor", "Remote control", 12, true, &TMainForm::ToolsMonitorExecute, QKeySequence::UnknownKey},
    {Command::ToolsDetect, "ToolsDetect", "Tools", "&Detect", "Detect COM port", 13, true, &TMainForm::ToolsDetectExecute, QKeySequence::UnknownKey},
    {Command::HelpAbout, "HelpAbout", "Help", "&About", "Show application info", 11, true, &TMainForm::HelpAboutExecute, QKeySequence::UnknownKey},
};

const QColor LogText(0x00, 0x00, 0x80);       // navy

const QColor LogBackground(0xC0, 0xC0, 0xC0); // silver

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QLatin1String(ApplicationTitle));
    setWindowIcon(ApplicationIcon());

    m_frontEnd = std::make_unique<GuiThreadFrontEnd>(*this, this);
    m_workbench = std::make_unique<Workbench>(*m_frontEnd);
    m_runner = std::make_unique<WorkflowRunner>(*m_frontEnd);
    connect(m_runner.get(), &WorkflowRunner::Starting, this, [this] {
        ApplyEnabled();
        emit TransferStarted();
    });
    connect(m_runner.get(), &WorkflowRunner::Finished, this, &TMainForm::WorkerFinished);

    CreateActions();
    CreateSafetyActions();
    CreateMenus();
    CreateToolBar();
    CreateLogPane();
    CreateStatusBar();
    for (QAction* menu : menuBar()->actions())
        if (menu->menu() && menu->text() == QLatin1String("&Tools"))
            m_serialTrace = new SerialTraceControl(*this, *menu->menu(), *statusBar());

    move(FirstLeft, FirstTop);
    resize(FirstWidth, FirstHeight);
    // Where the user left the window last time; the first time, where it
    // has always opened.
    {
        const QByteArray stored = Settings::Value(Settings::MainWindowGeometry);
        m_geometryRestored = !stored.isEmpty() && RestoreClampedGeometry(*this, stored);
        // A place made for a larger screen (or a smaller scale) is kept for
        // the next start there unless the user sizes the window here.
        const std::optional<SavedPlacement> saved = DecodeSavedGeometry(stored);
        m_geometryClamped = m_geometryRestored && saved && saved->normal.size() != size();
        m_restoredSize = size();
    }

    // Window creation: initial state, the start lines, the start time.
    m_logPane->clear();
    m_workbench->FormCreate();
    UpdatePortToolTip();
    WatchPorts();

    CreateDialogs();
}

void TMainForm::WatchPorts()
{
    // Only the default table follows the devices; an explicit one stays put.
    const PortTable& table = PortTable::Current();
    if (!table.FollowsDevices())
        return;
    m_portWatcher = new PortWatcher(table.Source(), this);
    connect(m_portWatcher, &PortWatcher::DevicesChanged, this, &TMainForm::PortsChanged);
}

void TMainForm::PortsChanged()
{
    // A running workflow has the workbench to itself: the table is brought
    // up to date when it has ended.
    if (TransferRunning()) {
        m_portsChangedMeanwhile = true;
        return;
    }
    if (m_closed)
        return; // the log file is written
    m_workbench->RefreshPorts();
    UpdatePortToolTip();
}

TMainForm::~TMainForm()
{
    WaitForWorker();
    // The dialogs hold references to the profile and to each other: they go
    // before the workbench, the last created first.
    const QList<QDialog*> dialogs = findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
        delete *it;
    m_aboutBox = m_scratchPad = m_cfgEditorDlg = m_detPointsDlg = m_messEditDlg = nullptr;
    m_sendSelectedDialog = nullptr;
    m_compareDialog = nullptr;
}

void TMainForm::CreateActions()
{
    for (const ActionSpec& spec : ActionSpecs) {
        auto* action = new QAction(QString::fromLatin1(spec.caption), this);
        action->setObjectName(QLatin1String(spec.name));
        action->setToolTip(QString::fromLatin1(spec.hint));
        action->setProperty("category", QString::fromLatin1(spec.category));
        action->setProperty("imageIndex", spec.image);
        if (spec.image >= 0)
            action->setIcon(ImageListIcon(spec.image));
        if (spec.key != QKeySequence::UnknownKey)
            action->setShortcuts(spec.key);
        // Windows and desktops without a key theme bind nothing to Save As.
        if (spec.key == QKeySequence::SaveAs && action->shortcuts().isEmpty())
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        // Quitting works from the program's other windows too (the fleet
        // window); a modal dialog still keeps it to itself.
        if (spec.command == Command::FileExit) {
            if (action->shortcuts().isEmpty()) // a platform without a key theme
                action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(action, &QAction::triggered, this, spec.handler);
        m_actions[size_t(spec.command)] = action;
        m_availability.SetRule(spec.command, spec.enabled);
    }
    ApplyEnabled();
}

void TMainForm::CreateSafetyActions()
{
    const auto make = [this](QAction** target, const char* name, const char* caption, const char* hint,
                             void (TMainForm::*handler)()) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(QString::fromLatin1(hint));
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        *target = action;
    };
    make(&m_openBackupAction, "FileOpenBackup", "Open &backup...",
         "Open a backup taken of the equipment before a Send", &TMainForm::FileOpenBackupExecute);
    make(&m_compareFileAction, "FileCompareFile", "Co&mpare with file...",
         "Show how the current profile differs from a profile file", &TMainForm::FileCompareFileExecute);
    make(&m_importTranspondersAction, "EditImportTransponders", "Import &transponders...",
         "Fill detection points from a satellite's transponder table or a channel file",
         &TMainForm::EditImportTranspondersExecute);
    make(&m_exportPointsAction, "EditExportPoints", "E&xport points...",
         "Write the sixteen detection points as a DVBv5 channel file", &TMainForm::EditExportPointsExecute);
    make(&m_sendSelectedAction, "ToolsSendSelected", "Send se&lected...",
         "Send only some blocks of the profile to the equipment", &TMainForm::ToolsSendSelectedExecute);
    make(&m_compareEquipmentAction, "ToolsCompareEquipment", "&Compare with equipment",
         "Show how the current profile differs from what the equipment holds (nothing is written)",
         &TMainForm::ToolsCompareEquipmentExecute);
    make(&m_verifyAction, "ToolsVerifyAfterSending", "&Verify after sending",
         "Read back what was sent and compare it before the equipment restarts", nullptr);
    make(&m_backupAction, "ToolsBackupBeforeSending", "&Back up the equipment before sending",
         "Save what the equipment holds as a backup file before a Send overwrites it", nullptr);

    // Both protections are on unless the user turned them off.
    m_verifyAction->setCheckable(true);
    m_verifyAction->setChecked(Settings::Value(Settings::VerifyAfterSending));
    m_backupAction->setCheckable(true);
    m_backupAction->setChecked(Settings::Value(Settings::BackupBeforeSending));
    for (auto [action, flag] : {std::pair {m_verifyAction, &Settings::VerifyAfterSending},
                                std::pair {m_backupAction, &Settings::BackupBeforeSending}}) {
        connect(action, &QAction::toggled, this, [flag](bool on) { Settings::SetValue(*flag, on); });
    }
    ApplySendOptions();
    ApplyEnabled();
}

void TMainForm::ApplySendOptions()
{
    // Only between transfers: a running Send keeps the options it started with.
    if (TransferRunning())
        return;
    SendOptions options = m_workbench->GetSendOptions();
    options.verify = m_verifyAction->isChecked();
    options.backup = m_backupAction->isChecked();
    m_workbench->SetSendOptions(options);
}

void TMainForm::CreateMenus()
{
    // Items: a command, -1 a separator, or one of the extra actions.
    struct Item {
        int command = -1;
        QAction* action = nullptr;
    };
    auto add = [this](const QString& title, std::initializer_list<Item> items) {
        QMenu* menu = menuBar()->addMenu(title);
        menu->setToolTipsVisible(true); // the hints show on menu items too
        for (const Item& item : items) {
            if (item.action)
                menu->addAction(item.action);
            else if (item.command < 0)
                menu->addSeparator();
            else
                menu->addAction(m_actions[size_t(item.command)]);
        }
    };
    using C = Command;
    // How detection scans, and the fleet, after the equipment commands.
    m_fastDetectionAction = new QAction(QStringLiteral("&Fast detection (all ports at once)"), this);
    m_fastDetectionAction->setObjectName(QStringLiteral("ToolsFastDetection"));
    m_fastDetectionAction->setToolTip(
        QStringLiteral("Detect probes every port at the same time, where the equipment was found last first; "
                       "the result and the log are those of the port-by-port scan"));
    m_fastDetectionAction->setCheckable(true);
    m_fastDetectionAction->setChecked(m_workbench->FastDetection());
    connect(m_fastDetectionAction, &QAction::toggled, this, &TMainForm::ToolsFastDetectionToggled);
    m_fleetAction = new QAction(QStringLiteral("&Program several meters..."), this);
    m_fleetAction->setObjectName(QStringLiteral("ToolsFleet"));
    m_fleetAction->setToolTip(QStringLiteral("Send one profile to, or receive the profiles of, every connected meter at once"));
    connect(m_fleetAction, &QAction::triggered, this, &TMainForm::ToolsFleetExecute);
    const Item separator {};
    add(QStringLiteral("&File"), {{int(C::FileNew)}, {int(C::FileOpen)}, {-1, m_openBackupAction}, {int(C::FileSave)},
                                  {int(C::FileSaveAs)}, separator, {-1, m_compareFileAction}, separator, {int(C::FileExit)}});
    add(QStringLiteral("&Edit"), {{int(C::EditPoint)}, {int(C::EditConfig)}, {int(C::EditMessage)}, separator,
                                  {-1, m_importTranspondersAction}, {-1, m_exportPointsAction}});
    add(QStringLiteral("&Tools"), {{int(C::SendData)}, {-1, m_sendSelectedAction}, {int(C::ReceiveData)}, separator,
                                   {-1, m_verifyAction}, {-1, m_backupAction}, {-1, m_compareEquipmentAction}, separator,
                                   {int(C::ToolsEditor)}, {int(C::ToolsTerm)}, {int(C::ToolsMonitor)}, separator,
                                   {int(C::ToolsDetect)}, {-1, m_fastDetectionAction}, separator, {-1, m_fleetAction}});
    add(QStringLiteral("&Help"), {{int(C::HelpAbout)}});
}

void TMainForm::CreateToolBar()
{
    m_toolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    m_toolBar1->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar1->setMovable(false);
    m_toolBar1->setFloatable(false);
    m_toolBar1->setIconSize(QSize(16, 16));
    m_toolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar1->setFixedHeight(ToolBarHeight);
    m_toolBar1->toggleViewAction()->setEnabled(false);
    using C = Command;
    const int order[] = {int(C::FileExit), -1, int(C::FileNew), int(C::FileOpen), int(C::FileSave), -1,
                         int(C::EditPoint), int(C::EditConfig), int(C::EditMessage), -1,
                         int(C::ToolsDetect), int(C::SendData), int(C::ReceiveData), -1,
                         int(C::ToolsEditor), int(C::ToolsTerm), -1, int(C::HelpAbout)};
    for (int item : order) {
        if (item < 0)
            m_toolBar1->addSeparator();
        else
            m_toolBar1->addAction(m_actions[size_t(item)]);
    }
    m_toolButDetect = qobject_cast<QToolButton*>(m_toolBar1->widgetForAction(Action(Command::ToolsDetect)));
    if (m_toolButDetect)
        m_toolButDetect->setObjectName(QStringLiteral("ToolButDetect"));
}

void TMainForm::CreateLogPane()
{
    m_logPane = new QPlainTextEdit(this);
    m_logPane->setObjectName(QStringLiteral("LogRichEdit"));
    m_logPane->setAccessibleName(QStringLiteral("Log"));
    m_logPane->setReadOnly(true);
    m_logPane->setUndoRedoEnabled(false);
    m_logPane->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_logPane->setWordWrapMode(QTextOption::NoWrap);
    m_logPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logPane->setTabChangesFocus(false);
    m_logPane->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Memory lines line up in a fixed-pitch font.
    m_logPane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette palette = m_logPane->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, LogBackground);
        palette.setColor(group, QPalette::Text, LogText);
    }
    m_logPane->setPalette(palette);
    setCentralWidget(m_logPane);
    // Following the log ends when the user scrolls away from its end and
    // starts again when he scrolls back to it; a change of size keeps it.
    QScrollBar* logScroll = m_logPane->verticalScrollBar();
    connect(logScroll, &QAbstractSlider::actionTriggered, this, [this, logScroll] {
        m_logFollows = logScroll->sliderPosition() >= logScroll->maximum();
    });
    connect(logScroll, &QAbstractSlider::rangeChanged, this, [this, logScroll](int, int maximum) {
        if (m_logFollows && !m_logPane->textCursor().hasSelection())
            logScroll->setValue(maximum);
    });
}

void TMainForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("MainStatusBar"));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 3; ++i) {
        // Their widths where the window has the room; narrower in a narrow
        // window, never over each other.
        auto* panel = new StatusBarPanel(PanelWidths[i], bar);
        panel->setObjectName(QStringLiteral("MainStatusBarPanel%1").arg(i));
        m_panels[size_t(i)] = panel;
    }
    // What the line is doing and how far it is, on the left where messages
    // show; the file, model and port panels are permanent, so no message
    // ("Sent 69 lines") ever hides them.
    m_transferStatus = new QLabel(bar);
    m_transferStatus->setObjectName(QStringLiteral("TransferStatus"));
    m_transferStatus->setTextFormat(Qt::PlainText);
    m_transferStatus->hide();
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("TransferProgress"));
    m_progress->setFormat(QLatin1String(ProgressFormat));
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setMaximumWidth(PanelWidths[0]);
    m_progress->hide();
    bar->addWidget(m_transferStatus, 1);
    bar->addWidget(m_progress);
    bar->addPermanentWidget(m_panels[0]);
    bar->addPermanentWidget(m_panels[1]);
    bar->addPermanentWidget(m_panels[2]);
}

void TMainForm::CreateDialogs()
{
    // Each dialog of the program is created here, once, with this window as
    // its parent; the editors take the profile from GetProfile(). The error
    // window and the password dialog come before the editors that keep a
    // reference to them.
    m_aboutBox = new TAboutBox(this);
    m_scratchPad = new TScratchPad(this);
    auto* formError = new TFormError(this);
    auto* passwordDlg = new TPasswordDlg(this);
    const auto modified = [this] { MarkModified(); };
    m_cfgEditorDlg = new TCfgEditorDlg(this, GetProfile(), modified);
    m_detPointsDlg = new TDetPointsDlg(this, GetProfile(), m_workbench->Models(), *formError, modified);
    m_messEditDlg = new TMessEditDlg(this, GetProfile(), *passwordDlg, modified);
    m_monitorDlg = new TMonitorDlg(this);
}

// ---------------------------------------------------------------------------
// What the editors and tools use.

TProfile& TMainForm::GetProfile()
{
    return m_workbench->GetProfile();
}

void TMainForm::MarkModified()
{
    m_workbench->MarkModified();
}

int TMainForm::GetDetectedModel() const
{
    return m_workbench->GetDetectedModel();
}

bool TMainForm::Detected() const
{
    return m_workbench->Detected();
}

QString TMainForm::StatusPanelText(int panel) const
{
    if (panel < 0 || panel > 2)
        return {};
    return m_panels[size_t(panel)]->property("fullText").toString();
}

void TMainForm::Log(const QString& entry)
{
    m_workbench->Log(entry);
}

bool TMainForm::OpenFileAtStart(const QString& path)
{
    return m_workbench->OpenFile(path);
}

void TMainForm::AllowMonitor(bool allowed)
{
    m_availability.SetMonitorAllowed(allowed);
    m_availability.SetRule(Command::ToolsMonitor, allowed);
    ApplyEnabled();
}

// ---------------------------------------------------------------------------
// Window events.

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_fleetWindow && m_fleetWindow->Busy()) {
        // The meters are mid-transfer: the window closes when they are done.
        m_closeAfterTransfer = true;
        statusBar()->showMessage(QStringLiteral("Kestralin closes when the meters of the fleet window are done."));
        event->ignore();
        return;
    }
    if (TransferRunning()) {
        // Closing now would cut the line in the middle of a transfer: the
        // window closes as soon as it has ended.
        m_closeAfterTransfer = true;
        // A running transfer keeps its progress in view; otherwise (detection)
        // the status bar says it until the work ends.
        if (m_progress->isVisible())
            m_progress->setFormat(QLatin1String(ClosingProgressFormat));
        else
            statusBar()->showMessage(QLatin1String(ClosingMessage));
        event->ignore();
        return;
    }
    if (m_closed) {
        event->accept();
        return;
    }
    // The prompt, the end lines and the log file (the workbench tells the
    // user where the log went when the current folder cannot be written).
    if (!m_workbench->FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_closed = true;
    SaveWindowGeometry();
    event->accept();
}

void TMainForm::SaveWindowGeometry()
{
    if (m_geometryClamped && normalGeometry().size() == m_restoredSize)
        return;
    Settings::SetValue(Settings::MainWindowGeometry, saveGeometry());
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // The first size is the outer size, frame included (a stored geometry
    // already is what the user had).
    const int frameWidth = frameGeometry().width() - geometry().width();
    const int frameHeight = frameGeometry().height() - geometry().height();
    if (!m_geometryRestored && (frameWidth > 0 || frameHeight > 0))
        resize(FirstWidth - frameWidth, FirstHeight - frameHeight);
    if (m_geometryRestored) {
        KeepFrameOnScreen(*this);
        m_restoredSize = size();
    }
    for (int i = 0; i < 3; ++i)
        SetPanelText(i, StatusPanelText(i));
}
