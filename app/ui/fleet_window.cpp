// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/fleet_window.h"

#include "base/thread_handoff.h"
#include "base/time_stamp.h"

#include "profile/number_format.h"

#include "app/ui/tmainform.h"
#include "app/workbench.h"
#include "link/port_table.h"
#include "profile/tprofile.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

const char* const Caption = "Program several meters";
const QColor FailedText(0xB0, 0x00, 0x00);
const QColor DoneText(0x00, 0x70, 0x00);

} // namespace

// The meters' threads tell the window through this; every call is queued to
// the window's thread and dropped if the window has gone.
class FleetWindow::Forwarder : public FleetRun::Observer {
public:
    explicit Forwarder(FleetWindow* dialog) : m_dialog(dialog) {}
    void MeterStarted(int row) override
    {
        ThreadHandOff::Queue(m_dialog, [d = m_dialog, row] { d->OnStarted(row); });
    }
    void MeterProgress(int row, int done, int total) override
    {
        ThreadHandOff::Queue(m_dialog, [d = m_dialog, row, done, total] { d->OnProgress(row, done, total); });
    }
    void MeterPhase(int row, TransferPhase phase) override
    {
        ThreadHandOff::Queue(m_dialog, [d = m_dialog, row, phase] { d->OnPhase(row, phase); });
    }
    void MeterFinished(int row, const FleetResult& result) override
    {
        ThreadHandOff::Queue(m_dialog, [d = m_dialog, row, result] { d->OnFinished(row, result); });
    }

private:
    FleetWindow* m_dialog;
};

FleetWindow::FleetWindow(TMainForm& mainForm)
    : QDialog(&mainForm)
    , m_main(mainForm)
    , m_forwarder(std::make_unique<Forwarder>(this))
{
    setObjectName(QStringLiteral("FleetWindow"));
    setWindowTitle(QLatin1String(Caption));
    setModal(false);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("FleetTable"));
    m_table->setAccessibleName(QStringLiteral("Meters"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("Device"), QStringLiteral("Model"),
                                        QStringLiteral("Version"), QStringLiteral("Progress"), QStringLiteral("Result")});
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // A long result or device path keeps its start and its end (the file
    // name) around "..."; the tool tip holds it whole.
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setColumnWidth(PortColumn, 60);
    m_table->setColumnWidth(DeviceColumn, 120);
    m_table->setColumnWidth(ModelColumn, 100);
    m_table->setColumnWidth(VersionColumn, 70);
    m_table->setColumnWidth(ProgressColumn, 170); // "backing up 55 of 69"

    m_summary = new QLabel(QStringLiteral("Press Detect to find the meters connected."), this);
    m_summary->setObjectName(QStringLiteral("FleetSummary"));
    m_summary->setWordWrap(true);

    const auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    m_detect = button("BtDetect", QStringLiteral("&Detect"), QStringLiteral("Find the meters on every mapped port at once"));
    m_send = button("BtSend", QStringLiteral("&Send current profile"),
                    QStringLiteral("Send the profile of the main window to every meter in the table at the same time"));
    m_receive = button("BtReceive", QStringLiteral("&Receive all into folder..."),
                       QStringLiteral("Read every meter's profile into a folder, one file per meter"));
    m_stop = button("BtStop", QStringLiteral("S&top"), QStringLiteral("Stop every meter still at work"));
    m_close = button("BtClose", QStringLiteral("&Close"), QStringLiteral("Close this window; work under way goes on"));
    connect(m_detect, &QPushButton::clicked, this, &FleetWindow::DetectClick);
    connect(m_send, &QPushButton::clicked, this, &FleetWindow::SendClick);
    connect(m_receive, &QPushButton::clicked, this, &FleetWindow::ReceiveClick);
    connect(m_stop, &QPushButton::clicked, this, &FleetWindow::StopClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_detect, m_send, m_receive, m_stop})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);
    resize(780, 360);

    // The main window's own transfers use the ports too.
    connect(&m_main, &TMainForm::TransferFinished, this, &FleetWindow::UpdateButtons);
    connect(&m_main, &TMainForm::TransferStarted, this, &FleetWindow::UpdateButtons);
    UpdateButtons();
}

FleetWindow::~FleetWindow()
{
    StopAndWait();
}

bool FleetWindow::Busy() const
{
    return m_busy;
}

void FleetWindow::StopAndWait()
{
    if (m_run) {
        m_run->Stop();
        m_run->Wait();
    }
    if (m_detection) {
        m_detection->wait();
        delete m_detection;
        m_detection = nullptr;
    }
}

void FleetWindow::SetBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    UpdateButtons();
    emit BusyChanged(busy);
}

void FleetWindow::UpdateButtons()
{
    const bool free = !m_busy && !m_main.TransferRunning();
    m_detect->setEnabled(free);
    m_send->setEnabled(free && !m_meters.isEmpty());
    m_receive->setEnabled(free && !m_meters.isEmpty());
    m_stop->setEnabled(m_run != nullptr);
    ShowWaitReason();
}

void FleetWindow::ShowWaitReason()
{
    // The main window's Detect, Send or Receive holds a port: the commands
    // here are greyed out, and the window says why instead of "Press Detect".
    const bool waiting = !m_busy && m_main.TransferRunning();
    if (waiting == m_waitingForMain)
        return;
    m_waitingForMain = waiting;
    if (waiting) {
        m_summaryBeforeWait = m_summary->text();
        m_summary->setText(QLatin1String(WaitingText));
        for (QPushButton* b : {m_detect, m_send, m_receive})
            b->setToolTip(b->toolTip() + QLatin1Char('\n') + QLatin1String(WaitingText));
    } else {
        m_summary->setText(m_summaryBeforeWait);
        for (QPushButton* b : {m_detect, m_send, m_receive})
            b->setToolTip(b->toolTip().section(QLatin1Char('\n'), 0, 0));
    }
}

void FleetWindow::Refuse(const QString& text)
{
    m_main.ShowMessage(text, QLatin1String(Caption), MessageButtons::Ok, MessageIcon::Warning);
}

void FleetWindow::DetectClick()
{
    if (m_busy || m_main.TransferRunning())
        return;
    SetBusy(true);
    m_summary->setText(QStringLiteral("Detecting the meters on every mapped port..."));
    // Adapters plugged in or pulled since the last detection: the default
    // table first follows them (logged as the main window's detections do).
    m_main.GetWorkbench().RefreshPorts();
    m_main.Log(QLatin1String("Fleet: detecting equipment on every port at ") + TimeStamp());
    // A port of a table the user set is counted on: without a meter it is a failure row.
    const QList<int> named = ExplicitTablePorts();
    m_detection = QThread::create([this, named] { m_detected = FleetWorkflow::Detect(AllPorts(), named); });
    connect(m_detection, &QThread::finished, this, [this] {
        m_detection->wait();
        delete m_detection;
        m_detection = nullptr;
        m_found = m_detected;
        m_meters = m_found.meters;
        m_results = QList<FleetResult>(m_meters.size());
        FillTable();
        for (const FleetMeter& meter : m_meters)
            m_main.Log(QStringLiteral("Fleet: %1 (%2) -> %3 ver%4")
                           .arg(meter.portName, meter.devicePath, QString::fromLatin1(meter.modelName),
                                QString::fromLatin1(meter.version.text)));
        // Every port where a meter may be and none answered is named too.
        const QList<FleetPortFailure> unanswered = m_found.missing + m_found.silent;
        for (const FleetPortFailure& port : unanswered)
            m_main.Log(QLatin1String("Fleet: ") + port.Text());
        QString summary = m_meters.isEmpty() ? QStringLiteral("No meter answered on any mapped port.")
                                             : QStringLiteral("%1 meter(s) found.").arg(m_meters.size());
        if (!unanswered.isEmpty()) {
            QStringList names;
            for (const FleetPortFailure& port : unanswered)
                names << port.portName;
            summary += QStringLiteral(" No meter answered on %1.").arg(names.join(QLatin1String(", ")));
        }
        m_summary->setText(summary);
        m_main.Log(QStringLiteral("Fleet: %1 meter(s) found").arg(m_meters.size()));
        SetBusy(false);
        emit DetectionFinished();
    });
    m_detection->start();
}

void FleetWindow::FillTable()
{
    m_table->setRowCount(int(m_meters.size()));
    for (int row = 0; row < m_meters.size(); ++row) {
        const FleetMeter& meter = m_meters[row];
        const QStringList texts {meter.portName, meter.devicePath, QString::fromLatin1(meter.modelName),
                                 QString::fromLatin1(meter.version.text)};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setToolTip(texts[c]);
            m_table->setItem(row, c, item);
        }
        auto* bar = new QProgressBar(m_table);
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setFormat(QStringLiteral("%v of %m"));
        bar->setToolTip(QStringLiteral("What the meter's transfer has done so far"));
        bar->setTextVisible(false);
        m_table->setCellWidget(row, ProgressColumn, bar);
        m_table->setItem(row, ResultColumn, new QTableWidgetItem(QString()));
    }
    // Below the meters, each port that answered nothing: shown, never worked on.
    const QList<FleetPortFailure> unanswered = m_found.missing + m_found.silent;
    m_table->setRowCount(int(m_meters.size() + unanswered.size()));
    for (int k = 0; k < unanswered.size(); ++k) {
        const FleetPortFailure& port = unanswered[k];
        const int row = int(m_meters.size()) + k;
        const QStringList texts {port.portName, port.devicePath, QStringLiteral("-"), QString(), QString(), port.reason};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setToolTip(c == ResultColumn ? port.Text() : texts[c]);
            if (c == ResultColumn)
                item->setForeground(QBrush(FailedText));
            m_table->setItem(row, c, item);
        }
    }
    UpdateButtons();
}

void FleetWindow::SendClick()
{
    if (m_busy || m_main.TransferRunning() || m_meters.isEmpty())
        return;
    Workbench& workbench = m_main.GetWorkbench();
    if (!workbench.DocumentPresent()) {
        Refuse(QStringLiteral("There is no profile to send: create one with File New or open a .pro file first."));
        return;
    }
    // What goes out is the profile in memory, as the main window's Send does;
    // the window's own file lines are left alone.
    // The protections of the main window's Tools menu apply to every meter.
    FleetSendOptions options =
        FleetWorkflow::SendOptionsFor(workbench.GetSendOptions().verify, workbench.GetSendOptions().backup);
    options.accessCode = workbench.AccessCode();
    // The document's own check, as for the main window's Send.
    const QString name = workbench.ShownDocumentName();
    SendPlan plan = FleetWorkflow::PlanSend(workbench.Check(), name, ProfileBlocks::All(), false);
    if (plan.verdict == SendPlan::Verdict::Damaged) {
        if (m_main.ShowMessage(DamagedSendQuestion(plan, name), QLatin1String(Caption), MessageButtons::YesNo,
                               MessageIcon::Warning)
            != MessageReply::Yes)
            return;
        plan = FleetWorkflow::PlanSend(workbench.Check(), name, ProfileBlocks::All(), false, true);
    }
    if (plan.Go() && !plan.notice.isEmpty()) {
        const MessageReply reply =
            m_main.ShowMessage(plan.notice, QLatin1String(Caption), MessageButtons::SendHeldBlocks, MessageIcon::Information);
        if (reply == MessageReply::Cancel)
            return;
        if (reply == MessageReply::Yes)
            plan = FleetWorkflow::PlanSend(workbench.Check(), name, ProfileBlocks::All(), true);
    }
    if (!plan.Go()) {
        Refuse(plan.refusal);
        return;
    }
    if (!plan.notice.isEmpty())
        m_main.Log(QLatin1String("Fleet: ") + plan.notice);
    const TProfile& profile = workbench.GetProfile();
    const QString sentName = workbench.FileName();
    StartRun([this, &profile, sentName, plan, options](FleetWorkflow& fleet, const QString& folder, QString* error) {
        return fleet.StartSend(m_found, profile, sentName, plan, options, folder, error);
    }, QStringLiteral("send"));
}

void FleetWindow::ReceiveClick()
{
    if (m_busy || m_main.TransferRunning() || m_meters.isEmpty())
        return;
    const QString folder = m_folderHook
                               ? m_folderHook()
                               : QFileDialog::getExistingDirectory(this, QStringLiteral("Receive every meter's profile into"),
                                                                   m_main.DialogFolder(FileKind::Received, QString()));
    if (folder.isEmpty())
        return;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable()) {
        Refuse(QStringLiteral("Unable to receive into \"%1\": %2").arg(QDir::toNativeSeparators(folder),
                                                                        info.exists() ? QStringLiteral("the folder cannot be written")
                                                                                      : QStringLiteral("no such folder")));
        return;
    }
    RememberFolder(FileKind::Received, folder);
    const QByteArray accessCode = m_main.GetWorkbench().AccessCode();
    StartRun([this, folder, accessCode](FleetWorkflow& fleet, const QString& logFolder, QString* error) {
        return fleet.StartReceive(m_found, folder, accessCode, logFolder, error);
    }, QStringLiteral("receive"));
}

void FleetWindow::StartRun(const Start& start, const QString& what)
{
    m_run = std::make_unique<FleetWorkflow>(m_forwarder.get());
    m_results = QList<FleetResult>(m_meters.size());
    for (int row = 0; row < m_meters.size(); ++row)
        ShowResult(row, m_results[row]);
    // The logs go beside KESTRALIN.LOG: the current folder, or the user's
    // data folder where that cannot be written.
    QString error;
    m_logFolder = FleetRun::DefaultLogDir();
    if (!start(*m_run, m_logFolder, &error)) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString fallback = QDir(data).absoluteFilePath(QFileInfo(m_logFolder).fileName());
        QString second;
        if (data.isEmpty() || !start(*m_run, fallback, &second)) {
            m_run.reset();
            Refuse(error);
            return;
        }
        m_logFolder = fallback;
    }
    m_what = what;
    m_unfinished = int(m_meters.size());
    m_main.Log(QStringLiteral("Fleet: %1 data started at %2 on %3 meter(s), logs in %4")
                   .arg(what, TimeStamp())
                   .arg(m_meters.size())
                   .arg(QDir::toNativeSeparators(m_logFolder)));
    m_summary->setText(QStringLiteral("Working on %1 meter(s); each meter's log goes to %2")
                           .arg(m_meters.size())
                           .arg(QDir::toNativeSeparators(m_logFolder)));
    SetBusy(true);
    UpdateButtons();
}

void FleetWindow::StopClick()
{
    if (!m_run)
        return;
    m_run->Stop();
    m_summary->setText(QStringLiteral("Stopping..."));
}

void FleetWindow::OnStarted(int row)
{
    if (row < m_results.size()) {
        m_results[row].kind = FleetResult::Kind::Running;
        ShowResult(row, m_results[row]);
    }
}

void FleetWindow::OnProgress(int row, int done, int total)
{
    auto* bar = qobject_cast<QProgressBar*>(m_table->cellWidget(row, ProgressColumn));
    if (!bar || total <= 0)
        return;
    bar->setTextVisible(true);
    bar->setRange(0, total);
    bar->setValue(done);
}

void FleetWindow::OnPhase(int row, TransferPhase transferPhase)
{
    const QString phase = PhaseWord(transferPhase);
    if (auto* bar = qobject_cast<QProgressBar*>(m_table->cellWidget(row, ProgressColumn))) {
        bar->setFormat(phase + QLatin1String(" %v of %m"));
        bar->setValue(0);
    }
    if (QTableWidgetItem* item = m_table->item(row, ResultColumn)) {
        if (row < m_results.size() && m_results[row].kind == FleetResult::Kind::Running)
            item->setText(phase);
    }
}

void FleetWindow::ShowResult(int row, const FleetResult& result)
{
    QTableWidgetItem* item = m_table->item(row, ResultColumn);
    if (!item)
        return;
    QString text = result.kind == FleetResult::Kind::Waiting ? QString() : result.Text();
    if (result.kind != FleetResult::Kind::Waiting && result.kind != FleetResult::Kind::Running)
        text += QStringLiteral(" (%1 s)").arg(LocaleDecimal(qRound64(result.seconds * 10), 1));
    item->setText(text);
    // The whole result, with each field a verify found different.
    item->setToolTip(result.differences.isEmpty()
                         ? text
                         : text + QLatin1Char('\n') + result.differences.join(QLatin1Char('\n')));
    // The whole paths, which the cell may show only the ends of.
    if (!result.backup.isEmpty())
        item->setToolTip(item->toolTip() + QStringLiteral("\nbackup taken first: %1").arg(QDir::toNativeSeparators(result.backup)));
    const bool failed = result.kind == FleetResult::Kind::Failed || result.kind == FleetResult::Kind::NotVerified
                        || result.kind == FleetResult::Kind::Stopped;
    item->setForeground(failed ? QBrush(FailedText) : result.Succeeded() ? QBrush(DoneText) : QBrush());
}

void FleetWindow::OnFinished(int row, const FleetResult& result)
{
    if (row >= m_results.size())
        return;
    m_results[row] = result;
    ShowResult(row, result);
    const FleetMeter& meter = m_meters[row];
    m_main.Log(QStringLiteral("Fleet: %1 %2: %3").arg(meter.portName, QString::fromLatin1(meter.modelName), result.Text()));
    for (const QString& field : result.differences)
        m_main.Log(QStringLiteral("Fleet: %1 verify: %2").arg(meter.portName, field));
    if (--m_unfinished == 0)
        RunEnded();
}

void FleetWindow::RunEnded()
{
    m_run->Wait();
    m_run.reset();
    // The meters worked on; a Stop counts as stopped, not failed.
    const FleetTally tally = TallyFleet(m_results, 0);
    const int bad = tally.failed;
    m_main.Log(QStringLiteral("Fleet: %1 data exit at %2: %3 done, %4 failed%5")
                   .arg(m_what, TimeStamp())
                   .arg(tally.done)
                   .arg(bad)
                   .arg(tally.stopped ? QStringLiteral(", %1 stopped").arg(tally.stopped) : QString()));
    m_summary->setText(QStringLiteral("%1 of %2 meter(s) done%3%4. Logs: %5")
                           .arg(tally.done)
                           .arg(tally.total)
                           .arg(bad ? QStringLiteral(", %1 failed").arg(bad) : QString())
                           .arg(tally.stopped ? QStringLiteral(", %1 stopped").arg(tally.stopped) : QString())
                           .arg(QDir::toNativeSeparators(m_logFolder)));
    if (bad)
        QApplication::beep();
    SetBusy(false);
    emit TransferFinished();
}
