// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/workbench.h"

#include "app/equipment_reader.h"
#include "base/time_stamp.h"
#include "link/port_table.h"
#include "link/serial_port.h"

namespace {
const char* const ErrorCaption = "Kestralin error";
}

Workbench::Workbench(FrontEnd& ui)
    : m_ui(ui)
    , m_shown(ui)
    , m_log(ui)
    , m_link(ui, m_log, m_shown)
    , m_document(ui, m_log, m_shown, &m_link)
{
}

Workbench::~Workbench()
{
    DropPort();
}

QString Workbench::TimeStamp() const
{
    return ::TimeStamp();
}

void Workbench::FormCreate()
{
    m_document.Reset();
    m_shown.SetPanel(StatusPanel::Model, QStringLiteral("Equipment?"));
    m_shown.SetPanel(StatusPanel::Port, QStringLiteral("Port?"));
    m_shown.EnableAsAtStart();
    m_log.Start();
    m_shown.SetEnabled(Command::ToolsMonitor, false);
}

bool Workbench::FormCloseQuery()
{
    if (!UnsavedChangesPrompt())
        return false;
    m_log.End();
    WriteLogFile();
    return true;
}

// ---------------------------------------------------------------- detection

void Workbench::ToolsDetectExecute()
{
    Detect();
}

void Workbench::Detect()
{
    if (m_link.Detect())
        m_document.Profile().SetModelMessage();
}

// ---------------------------------------------------------------- send

bool Workbench::SendDataExecute()
{
    m_shown.SetEnabled(Command::SendData, false);
    Log(QLatin1String("Tools: send data started at ") + TimeStamp());
    bool allSent = false;
    QString stoppedAt; // the failed line, said once the log lines are written

    // What the document holds decides what may go out, before any port is touched.
    m_lastPlan = PlanDocumentSend();
    if (!m_lastPlan.Go()) {
        m_ui.Beep();
        Log(QLatin1String("ERROR: ") + m_lastPlan.refusal);
    } else {
        if (!m_lastPlan.notice.isEmpty())
            Log(m_lastPlan.notice);
        RefreshPorts();
        if (!m_link.Detected())
            Detect();
    }
    if (!m_lastPlan.Go()) {
        // Said above; nothing was tried.
    } else if (!m_link.Detected()) {
        m_ui.Beep();
        Log(QStringLiteral("ERROR: unable to send data. Check connection"));
    } else {
        // What goes out is always the profile in memory, never the file on disk.
        m_document.Profile().WriteToList(m_document.Lines(), m_document.FileName());
        // A restored backup puts back the bytes it kept as read (an erased record).
        KeepRecordsAsRead(m_document.Lines(), m_lastPlan.asRead);
        m_sentLines = 0;
        SendOptions options = m_sendOptions;
        options.only = m_lastPlan.blocks;
        if (options.modelName.isEmpty())
            options.modelName = m_link.ModelName();
        m_lastSend = DetectedPortEngine().Send(m_document.Lines(), m_document.FileName(), options);
        const TransferResult& sent = m_lastSend;
        m_sentLines = sent.sentCommands;
        allSent = sent.ok();
        ReportSendProblem(sent);
        if (sent.status == TransferResult::Status::Failed && sent.failedAt > 0)
            stoppedAt = QStringLiteral("Sending stopped at line %1 of %2: %3")
                            .arg(sent.failedAt)
                            .arg(sent.total)
                            .arg(ShownFileLine(m_document.Lines().value(sent.failedAt - 1)));
        m_ui.ShowProgress(0, 0);
        DropPort();
    }

    Log(QLatin1String("Tools: send data exit at ") + TimeStamp());
    // One "error at:" line in the log is easily missed: the failure is said
    // where the user looks.
    m_ui.ShowStatusMessage(allSent            ? QStringLiteral("Sent %1 lines").arg(m_sentLines)
                           : m_lastPlan.Go() ? QStringLiteral("Send failed")
                                             : QStringLiteral("Nothing sent"));
    if (!stoppedAt.isEmpty())
        m_ui.ShowSendStopped(QStringLiteral("Unable to send data\n") + stoppedAt);
    m_shown.SetEnabled(Command::SendData, true);
    return allSent;
}

SendPlan Workbench::PlanDocumentSend()
{
    const QString name = m_document.ShownName();
    const DocumentCheck& check = m_document.Check();
    SendPlan plan = PlanSend(check, name, m_sendOptions.only, m_sendDefaults);
    if (plan.verdict == SendPlan::Verdict::Damaged && m_ui.CanAsk()) {
        // The default answer sends nothing.
        if (m_ui.ShowMessage(DamagedSendQuestion(plan, name), QStringLiteral("Warning"), MessageButtons::YesNo,
                             MessageIcon::Warning)
            == MessageReply::Yes)
            plan = PlanSend(check, name, m_sendOptions.only, m_sendDefaults, true);
        else
            plan.refusal = QStringLiteral("%1 has damaged data lines; nothing was sent").arg(name);
    }
    if (plan.verdict == SendPlan::Verdict::NoProfile && m_ui.CanAsk())
        m_ui.ShowMessage(plan.refusal, QLatin1String(ErrorCaption), MessageButtons::Ok, MessageIcon::Stop);
    if (plan.Go() && !plan.notice.isEmpty() && m_ui.CanAsk()) {
        switch (m_ui.ShowMessage(plan.notice, QStringLiteral("Send"), MessageButtons::SendHeldBlocks,
                                 MessageIcon::Information)) {
        case MessageReply::Ok:
            break;
        case MessageReply::Yes: // the defaults for the rest too, as before
            plan = PlanSend(check, name, m_sendOptions.only, true);
            break;
        default:
            plan.verdict = SendPlan::Verdict::NothingHeld;
            plan.refusal = QStringLiteral("the send of %1 was cancelled; nothing was sent").arg(name);
            break;
        }
    }
    return plan;
}

bool Workbench::SendSelectedExecute(ProfileBlocks blocks)
{
    if (blocks.IsEmpty())
        return false; // nothing chosen: nothing to send, not even the reset
    const SendOptions saved = m_sendOptions;
    m_sendOptions.only = blocks;
    const bool ok = SendDataExecute();
    m_sendOptions = saved;
    return ok;
}

void Workbench::ReportSendProblem(const TransferResult& sent)
{
    // At most this many differences in the box; the log holds them all.
    constexpr int ShownDifferences = 8;
    QString text;
    switch (sent.status) {
    case TransferResult::Status::Error:
        text = QStringLiteral("Unable to send data");
        break;
    case TransferResult::Status::BackupFailed:
        text = QStringLiteral("Unable to back up the equipment before sending; nothing was sent.\n%1\n"
                              "A Send without a backup is possible once backups are turned off.")
                   .arg(sent.reason);
        break;
    case TransferResult::Status::VerifyFailed: {
        QStringList lines;
        for (const ProfileDifference& d : sent.differences.mid(0, ShownDifferences))
            lines << DifferenceLine(d, QStringLiteral("sent"), QStringLiteral("read"));
        if (sent.differences.size() > ShownDifferences)
            lines << QStringLiteral("... and %1 more (see the log)").arg(sent.differences.size() - ShownDifferences);
        for (const QString& problem : sent.unverified)
            lines << problem + QLatin1String(", unverified");
        text = (sent.differences.isEmpty()
                    ? QStringLiteral("What was sent could not be read back from the equipment:")
                    : QStringLiteral("The equipment did not store what was sent:"))
            + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
            + QStringLiteral("\nThe equipment was not restarted. Send again, or check the equipment.");
        break;
    }
    default:
        return;
    }
    m_ui.ShowMessage(text, QLatin1String(ErrorCaption), MessageButtons::Ok, MessageIcon::Stop);
}

// ---------------------------------------------------------------- compare

Workbench::EquipmentComparison Workbench::CompareWithEquipment()
{
    Log(QLatin1String("Tools: compare with equipment started at ") + TimeStamp());
    EquipmentComparison comparison;
    // Only what the document holds: a partial backup says nothing of the rest.
    comparison.blocks = m_document.Check().blocks;
    RefreshPorts();
    if (!m_link.Detected())
        Detect();
    if (!m_link.Detected()) {
        m_ui.Beep();
        Log(QStringLiteral("ERROR: unable to compare with the equipment. Check connection"));
        comparison.problems << QStringLiteral("No equipment was found.");
    } else {
        const EquipmentReadResult read = DetectedPortEngine().Read(comparison.blocks);
        m_ui.ShowProgress(0, 0);
        DropPort();
        comparison.read = read.complete;
        comparison.problems = read.problems;
        comparison.readRecords = read.read;
        comparison.differences = DiffProfiles(m_document.Profile(), read.profile, read.read);
        for (const QString& problem : read.problems)
            Log(QLatin1String("compare: ") + problem);
        if (read.complete)
            Log(comparison.differences.isEmpty()
                    ? QStringLiteral("compare: no differences")
                    : QLatin1String("compare: ") + DifferenceCountText(comparison.differences.size()));
    }
    Log(QLatin1String("Tools: compare with equipment exit at ") + TimeStamp());
    return comparison;
}

// ---------------------------------------------------------------- receive

bool Workbench::ReceiveDataExecute()
{
    m_shown.SetEnabled(Command::ReceiveData, false);
    Log(QLatin1String("Tools: receive data started at ") + TimeStamp());
    bool received = false;

    if (UnsavedChangesPrompt()) {
        // The prompt has run: nothing unsaved is lost by dropping the document.
        m_document.Drop();
        m_lastReceive = {};

        RefreshPorts();
        if (!m_link.Detected())
            Detect();
        if (!m_link.Detected()) {
            m_shown.SetEnabled(Command::EditMessage, false);
            m_shown.SetEnabled(Command::EditConfig, false);
            m_shown.SetEnabled(Command::EditPoint, false);
            m_shown.SetEnabled(Command::SendData, false);
            m_ui.Beep();
            Log(QStringLiteral("ERROR: unable to receive data. Check connection"));
        } else {
            TransferEngine& engine = DetectedPortEngine();
            m_document.Lines().clear();
            m_sentLines = 0;
            m_lastReceive = engine.Receive(m_document.Profile());

            // A failed or broken-off read leaves no document, as the box says:
            // the profile holds the defaults overwritten by every record read,
            // and can be looked at, edited and sent, never saved by mistake
            // under the old name.
            // What a later Send of this profile may write: the blocks read; a
            // read broken off below the link trusts nothing of it.
            const bool broken = m_lastReceive.status == TransferResult::Status::Error
                                || m_lastReceive.status == TransferResult::Status::Interrupted;
            const QStringList& failed = m_lastReceive.failedBlocks;
            m_document.SetCheck(DocumentCheck::Of({!broken && !failed.contains(QLatin1String("configuration")),
                                                   !broken && !failed.contains(QLatin1String("detection points")),
                                                   !broken && !failed.contains(QLatin1String("text messages"))}));
            if (m_lastReceive.status == TransferResult::Status::Failed) {
                m_ui.ShowMessage(QStringLiteral("Error loading equipment data. Using default."),
                                 QStringLiteral("Warning"), MessageButtons::Ok, MessageIcon::Warning);
            } else if (m_lastReceive.status == TransferResult::Status::Interrupted) {
                // Stopped by the user: the log says where; nothing half-read becomes a document.
            } else if (m_lastReceive.status == TransferResult::Status::Error) {
                m_ui.ShowMessage(QStringLiteral("Unable to receive data"), QLatin1String(ErrorCaption),
                                 MessageButtons::Ok, MessageIcon::Stop);
            } else {
                m_document.Profile().WriteToList(m_document.Lines(), QLatin1String(UntitledName));
                m_document.Present(QLatin1String(UntitledName));
                m_document.MarkModified();
                received = true;
            }
            m_ui.ShowProgress(0, 0);
            DropPort();
            m_document.EnableEditingAndSending();
        }
    }

    Log(QLatin1String("Tools: receive data exit at ") + TimeStamp());
    m_shown.SetEnabled(Command::ReceiveData, true);
    return received;
}
