// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/tmainform.h"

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
#include "transponders/points_export.h"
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

// The progress text; once the window has been asked to close, it says what
// happens when the transfer ends.
const char* const ProgressFormat = "line %v of %m";
const char* const ClosingProgressFormat = "line %v of %m, then closing";
const char* const ClosingMessage = "Kestralin closes when the transfer with the equipment has ended.";
constexpr int StatusMessageMs = 15000; // how long a transfer's result stays in the status bar
const QColor LogBackground(0xC0, 0xC0, 0xC0); // silver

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
    // While a transfer runs, its progress takes the place of the file name
    // (which a transfer does not change), so the panels keep their widths in
    // the small window.
    auto* first = new QWidget(bar);
    first->setMinimumWidth(m_panels[0]->minimumSizeHint().width());
    first->setMaximumWidth(PanelWidths[0]);
    m_firstPanelStack = new QStackedLayout(first);
    m_firstPanelStack->setContentsMargins(0, 0, 0, 0);
    m_panels[0]->setParent(first);
    m_firstPanelStack->addWidget(m_panels[0]);
    m_progress = new QProgressBar(first);
    m_progress->setObjectName(QStringLiteral("TransferProgress"));
    m_progress->setFormat(QLatin1String(ProgressFormat));
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_firstPanelStack->addWidget(m_progress);
    m_firstPanelStack->setCurrentWidget(m_panels[0]);
    bar->addWidget(first);
    bar->addWidget(m_panels[1]);
    bar->addWidget(m_panels[2]);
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
    m_firstPanelStack->setCurrentWidget(m_panels[0]);
    m_progress->setFormat(QLatin1String(ProgressFormat));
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
        m_firstPanelStack->setCurrentWidget(m_panels[0]);
        return;
    }
    if (m_closeAfterTransfer) {
        // The progress shows from here on, with the note of the close.
        m_progress->setFormat(QLatin1String(ClosingProgressFormat));
        statusBar()->clearMessage();
    }
    m_progress->setRange(0, total);
    m_progress->setValue(qBound(0, done, total));
    m_progress->setToolTip(StatusPanelText(0));
    m_firstPanelStack->setCurrentWidget(m_progress);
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

// ---------------------------------------------------------------------------
// Window events.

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
        if (m_firstPanelStack->currentWidget() == m_progress)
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
