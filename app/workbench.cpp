// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/workbench.h"

#include "app/equipment_reader.h"
#include "app/model_table.h"
#include "link/port_table.h"
#include "link/serial_port.h"
#include "link/serial_trace.h"
#include "profile/pro_file.h"
#include "profile/program_info.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <new>

namespace {

constexpr int DetectImageFound = 14;
constexpr int DetectImageNotFound = 13;

const char* const ModifiedQuestion = "The current file has been modified. Save changes?";
const char* const EditorCaption = "Kestralin Editor";
const char* const ErrorCaption = "Kestralin error";

// The enabled state of each command when the window is created, in the order
// of the Command enumeration.
constexpr std::array<bool, CommandCount> StartEnabled = {
    true, true, false, false, true,      // New, Open, Save, Save As, Exit
    false, false, false,                 // Point, Config, Message
    false, true, true, true, true, true, // Send, Receive, Editor, Terminal, Monitor, Detect
    true,                                // About
};

// The folder part of a file name, or empty when it names no folder.
QString folderOf(const QString& fileName)
{
    if (!fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')))
        return QString();
    return QFileInfo(fileName).absolutePath();
}

} // namespace

Workbench::Workbench(FrontEnd& ui)
    : m_ui(ui)
    , m_lines(std::make_unique<FileLines>())
    , m_profile(m_lines.get(), this)
    , m_enabled(StartEnabled)
{
    const QSettings settings(QStringLiteral("Kestralin"), QStringLiteral("kestralin"));
    m_accessCode = settings.value(QLatin1String(AccessCodeSettingsKey), QLatin1String(DefaultAccessCode))
                       .toString()
                       .toLatin1();
    m_fastDetection = settings.value(QLatin1String(FastDetectionSettingsKey), false).toBool();
    SerialTrace::AddTypedSecret(m_accessCode);
}

void Workbench::SetAccessCode(const QByteArray& code)
{
    m_accessCode = code;
    SerialTrace::AddTypedSecret(code);
}

Workbench::~Workbench()
{
    DropPort();
}

void Workbench::SetEnabled(Command command, bool enabled)
{
    m_enabled[std::size_t(command)] = enabled;
    m_ui.SetCommandEnabled(command, enabled);
}

void Workbench::SetPanel(int panel, const QString& text)
{
    m_panels[panel] = text;
    m_ui.SetStatusPanel(panel, text);
}

void Workbench::PresentDocument(const QString& name)
{
    m_fileName = name;
    SetPanel(0, m_fileName);
    m_documentPresent = true;
    SetEnabled(Command::FileSave, true);
    SetEnabled(Command::FileSaveAs, true);
}

void Workbench::EnableEditingAndSending()
{
    SetEnabled(Command::EditMessage, m_profile.HasMessages());
    SetEnabled(Command::EditConfig, m_profile.HasConfig());
    SetEnabled(Command::EditPoint, m_profile.HasPoints());
    SetEnabled(Command::SendData, true);
}

void Workbench::Log(const QString& entry)
{
    {
        const std::lock_guard lock(m_logMutex);
        m_log.append(entry);
    }
    m_ui.AppendLog(entry);
}

QString Workbench::TimeStamp() const
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), QLocale::LongFormat);
}

void Workbench::FormCreate()
{
    m_fileName.clear();
    m_documentPresent = false;
    m_modified = false;
    SetPanel(0, m_fileName);
    SetPanel(1, QStringLiteral("Equipment?"));
    SetPanel(2, QStringLiteral("Port?"));
    for (int c = 0; c < CommandCount; ++c)
        SetEnabled(Command(c), StartEnabled[std::size_t(c)]);

    m_lines->clear();
    {
        const std::lock_guard lock(m_logMutex);
        m_log.clear();
    }
    Log(QLatin1String(ProgramName) + QLatin1String(" - v") + QLatin1String(ProgramVersion));
    Log(QLatin1String(ProgramNotice));
    Log(QLatin1String("Started at ") + TimeStamp());
    m_startTime = std::time(nullptr);
    SetEnabled(Command::ToolsMonitor, false);
}

// ---------------------------------------------------------------- files

bool Workbench::UnsavedChangesPrompt()
{
    if (!m_documentPresent || !m_modified)
        return true;
    const MessageReply reply = m_ui.ShowMessage(QLatin1String(ModifiedQuestion), QLatin1String(EditorCaption),
                                                MessageButtons::YesNoCancel, MessageIcon::Question);
    switch (reply) {
    case MessageReply::Yes:
        FileSaveExecute();
        return !m_modified; // a failed or cancelled save stops the caller
    case MessageReply::No:
        return true;
    default:
        return false;
    }
}

void Workbench::FileNewExecute()
{
    if (!UnsavedChangesPrompt())
        return;
    m_lines->clear();
    PresentDocument(QLatin1String(UntitledName));
    m_profile.SetDefaults();
    m_check = DocumentCheck::WholeProfile();
    EnableEditingAndSending();
    m_modified = true;
    Log(QLatin1String("new file ") + m_fileName);
}

void Workbench::FileOpenExecute()
{
    if (!UnsavedChangesPrompt())
        return;
    const QString path = m_ui.AskOpenFileName(QStringLiteral("Open PRO file"), QStringLiteral("PRO files (*.pro)"));
    if (path.isEmpty())
        return;
    OpenFile(path);
}

// A line of an opened file as the log shows it: control bytes (but a tab) as \xHH, so
// that a binary file cannot put raw control codes into the pane or the log.
QString Workbench::ShownFileLine(const QByteArray& bytes)
{
    const QString text = FileLineText(bytes);
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7F || (u >= 0x80 && u < 0xA0))
            shown += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            shown += c;
    }
    return shown;
}

QString Workbench::ShownDocumentName() const
{
    return m_fileName.isEmpty() ? QLatin1String(UntitledName) : QFileInfo(m_fileName).fileName();
}

bool Workbench::OpenFile(const QString& path)
{
    // Read into a list of its own: a file that cannot be read changes nothing.
    FileLines lines;
    const ProFileResult read = ReadProFile(path, lines);
    if (!read.ok) {
        m_ui.ShowMessage(read.error, QLatin1String(ErrorCaption), MessageButtons::Ok, MessageIcon::Stop);
        return false;
    }
    *m_lines = std::move(lines);
    PresentDocument(path);
    m_modified = false;
    m_profile.LoadFromList();
    EnableEditingAndSending();
    Log(QLatin1String("open file ") + m_fileName);
    for (qsizetype i = 0; i < m_lines->size() && i < 3; ++i)
        Log(ShownFileLine(m_lines->at(i)));
    const TProfile::LoadReport& load = m_profile.LastLoad();
    if (load.stoppedAtLine > 0)
        Log(QStringLiteral("line %1: \"send\" without a command; the rest of the file was not read")
                .arg(load.stoppedAtLine));
    // Nobody should send the defaults to a meter thinking they are this file.
    if (load.HeldNoProfileData())
        m_ui.ShowMessage(QStringLiteral("%1 holds no profile data").arg(QDir::toNativeSeparators(path)),
                         QStringLiteral("Warning"), MessageButtons::Ok, MessageIcon::Warning);
    // Lines the reader passed over leave their records at the defaults: say
    // which, so nobody sends those defaults unawares.
    m_check = CheckDocument(*m_lines);
    const QStringList damaged = m_check.DamagedLineTexts(ShownDocumentName());
    for (int i = 0; i < damaged.size(); ++i) {
        if (m_check.damaged[i].number != load.stoppedAtLine) // that one is logged above
            Log(damaged[i]);
    }
    if (!damaged.isEmpty() && !load.HeldNoProfileData() && m_ui.CanAsk())
        m_ui.ShowMessage(QStringLiteral("Some data lines of %1 are damaged; their records keep the defaults:\n%2\n\n"
                                        "Nothing is sent from this file without asking first.")
                             .arg(ShownDocumentName(), damaged.join(QLatin1Char('\n'))),
                         QStringLiteral("Warning"), MessageButtons::Ok, MessageIcon::Warning);
    return true;
}

void Workbench::FileSaveExecute()
{
    if (m_fileName == QLatin1String(UntitledName)) {
        FileSaveAsExecute();
        return;
    }
    m_profile.WriteToList(*m_lines, m_fileName);
    const ProFileResult written = WriteProFile(m_fileName, *m_lines);
    if (!ReportSaveResult(written.ok, written.error))
        return;
    m_modified = false;
    Log(QLatin1String("file saved ") + m_fileName);
}

void Workbench::FileSaveAsExecute()
{
    QString path = m_ui.AskSaveFileName(QStringLiteral("Save As..."), QStringLiteral("PRO file (*.pro)"),
                                        m_fileName, folderOf(m_fileName));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".pro");
    SaveTo(path);
}

bool Workbench::SaveTo(const QString& path)
{
    m_profile.WriteToList(*m_lines, path);
    const ProFileResult written = WriteProFile(path, *m_lines);
    if (!ReportSaveResult(written.ok, written.error))
        return false;
    m_fileName = path;
    SetPanel(0, m_fileName);
    m_modified = false;
    Log(QLatin1String("file saved as ") + m_fileName);
    return true;
}

// The box names the file and the reason under the fixed text, so the user
// knows what to mend; the document stays modified, and the old file is intact
// (WriteProFile replaces it only once the new text is complete).
bool Workbench::ReportSaveResult(bool ok, const QString& error)
{
    if (ok)
        return true;
    QString text = QStringLiteral("Unable to save the file");
    if (!error.isEmpty())
        text += QLatin1Char('\n') + error;
    m_ui.ShowMessage(text, QLatin1String(ErrorCaption), MessageButtons::Ok, MessageIcon::Stop);
    m_modified = true;
    return false;
}

// ---------------------------------------------------------------- exit

QString Workbench::LogFileName()
{
    return QLatin1String(ProgramName) + QLatin1String(".LOG");
}

QString Workbench::ElapsedTimeLine(double seconds)
{
    return QString::asprintf("Elapsed time: %5.2f seconds", seconds);
}

bool Workbench::FormCloseQuery()
{
    if (!UnsavedChangesPrompt())
        return false;
    Log(QLatin1String("Ended at ") + TimeStamp());
    const std::time_t endTime = std::time(nullptr);
    Log(ElapsedTimeLine(double(endTime - m_startTime)));
    WriteLogFile();
    return true;
}

bool Workbench::WriteLogTo(const QString& path, QString* error) const
{
    QByteArray text;
    QStringList entries;
    {
        const std::lock_guard lock(m_logMutex);
        entries = m_log;
    }
    for (QString entry : entries) {
        // An entry holding a line break is two lines of the file.
        entry.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        entry.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        text += entry.toUtf8();
        text += "\r\n";
    }
    // Renaming the new log over a device or a pipe would replace it.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("it is not a regular file");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(text) != text.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool Workbench::WriteLogFile()
{
    // The log goes into the current folder; where that cannot be written (a
    // read-only install folder), into the user's data folder instead.
    const QString here = QDir::current().absoluteFilePath(LogFileName());
    QString error;
    if (WriteLogTo(here, &error)) {
        m_logFilePath = here;
        return true;
    }
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString fallbackError;
    if (!dataFolder.isEmpty() && QDir().mkpath(dataFolder)) {
        const QString there = QDir(dataFolder).absoluteFilePath(LogFileName());
        if (WriteLogTo(there, &fallbackError)) {
            m_logFilePath = there;
            m_ui.ShowMessage(QStringLiteral("The log file could not be written to %1: %2\nIt was written to %3 instead.")
                                 .arg(QDir::toNativeSeparators(here), error, QDir::toNativeSeparators(there)),
                             QLatin1String(ApplicationTitle), MessageButtons::Ok, MessageIcon::Warning);
            return true;
        }
        fallbackError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(there), fallbackError);
    } else {
        fallbackError = QStringLiteral("%1: the folder cannot be created").arg(QDir::toNativeSeparators(dataFolder));
    }
    m_logFilePath.clear();
    m_ui.ShowMessage(QStringLiteral("Unable to write the log file %1: %2\nNor could it be written to %3")
                         .arg(QDir::toNativeSeparators(here), error, fallbackError),
                     QLatin1String(ErrorCaption), MessageButtons::Ok, MessageIcon::Stop);
    return false;
}

// ---------------------------------------------------------------- port

SerialPort* Workbench::Port() const
{
    return m_engine ? &m_engine->Port() : nullptr;
}

TransferEngine& Workbench::OpenDetectedPort()
{
    DropPort();
    m_engine = std::make_unique<TransferEngine>(static_cast<TransferSink&>(*this), m_detectedPort);
    m_engine->SetAccessCode(m_accessCode);
    m_engine->Open(); // when it does not open, the first command fails and says so
    return *m_engine;
}

void Workbench::DropPort()
{
    if (m_engine) {
        m_engine->Close();
        m_engine.reset();
    }
}

void Workbench::EngineProbed(bool found)
{
    m_ui.SetDetectImage(found ? DetectImageFound : DetectImageNotFound);
}

// ---------------------------------------------------------------- detection

void Workbench::ToolsDetectExecute()
{
    Detect();
}

void Workbench::RefreshPorts()
{
    for (const PortChange& change : PortTable::Refresh())
        Log(change.LogLine());
    const PortTable& table = PortTable::Current();
    if (!m_detected || !table.FollowsDevices() || table.Entry(m_detectedPort).presence == m_detectedPresence)
        return;
    // The meter's adapter was pulled (or another took its name): what was
    // found there is no longer there.
    Log(QStringLiteral("%1: the equipment is no longer detected, its device has gone: %2")
            .arg(PortTable::NameOf(m_detectedPort), m_detectedDevice));
    m_detected = false;
    m_detectedPort = -1;
    SetPanel(1, QString());
    SetPanel(2, QString());
    m_ui.SetDetectImage(DetectImageNotFound); // as at start: nothing found
}

void Workbench::Detect()
{
    RefreshPorts();
    SetEnabled(Command::ToolsDetect, false);
    Log(QStringLiteral("Detecting equipment and COM port"));
    m_ui.ProcessMessages();

    DropPort();
    m_detected = false;
    m_detectedPort = -1;
    SetPanel(1, QString());
    SetPanel(2, QString());
    try {
        if (m_fastDetection) {
            const QSettings settings(QStringLiteral("Kestralin"), QStringLiteral("kestralin"));
            const int lastPort = PortTable::IndexOf(settings.value(QLatin1String(LastPortSettingsKey)).toString());
            m_engine = TransferEngine::ScanAllAtOnce(*this, m_accessCode, PortSlots, lastPort);
        } else {
            m_engine = TransferEngine::Scan(*this, m_accessCode, PortSlots);
        }
    } catch (const std::bad_alloc&) {
        Log(QStringLiteral("Unable to create object port"));
        SetEnabled(Command::ToolsDetect, true);
        return;
    }

    if (m_engine) {
        const EquipmentIdentity& found = m_engine->Identity();
        m_modelCode = found.modelCode;
        m_modelName = found.modelName;
        m_versionNumber = found.versionNumber;
        m_versionText = found.versionText;
        if (found.modelCode == ModelKestralin || found.modelCode == ModelKestralinPlus) {
            m_publishedModel = found.modelCode;
            m_profile.SetModelMessage();
        }
        m_detected = true;
        m_detectedPort = m_engine->PortIndex();
        const PortEntry entry = PortTable::Current().Entry(m_detectedPort);
        m_detectedDevice = entry.device;
        m_detectedPresence = entry.presence;
        SetPanel(1, m_modelName);
        SetPanel(2, m_engine->PortName());
        QSettings settings(QStringLiteral("Kestralin"), QStringLiteral("kestralin"));
        if (settings.value(QLatin1String(LastPortSettingsKey)).toString() != m_engine->PortName())
            settings.setValue(QLatin1String(LastPortSettingsKey), m_engine->PortName());
    }
    SetEnabled(Command::ToolsDetect, true);
}

// ---------------------------------------------------------------- send

bool Workbench::SendDataExecute()
{
    SetEnabled(Command::SendData, false);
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
        if (!m_detected)
            Detect();
    }
    if (!m_lastPlan.Go()) {
        // Said above; nothing was tried.
    } else if (!m_detected) {
        m_ui.Beep();
        Log(QStringLiteral("ERROR: unable to send data. Check connection"));
    } else {
        // What goes out is always the profile in memory, never the file on disk.
        m_profile.WriteToList(*m_lines, m_fileName);
        m_sentLines = 0;
        SendOptions options = m_sendOptions;
        options.only = m_lastPlan.blocks;
        if (options.modelName.isEmpty())
            options.modelName = m_modelName;
        m_lastSend = OpenDetectedPort().Send(*m_lines, m_fileName, options);
        const TransferResult& sent = m_lastSend;
        m_sentLines = sent.sentCommands;
        allSent = sent.ok();
        ReportSendProblem(sent);
        if (sent.status == TransferResult::Status::Failed && sent.failedAt > 0)
            stoppedAt = QStringLiteral("Sending stopped at line %1 of %2: %3")
                            .arg(sent.failedAt)
                            .arg(sent.total)
                            .arg(ShownFileLine(m_lines->value(sent.failedAt - 1)));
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
    SetEnabled(Command::SendData, true);
    return allSent;
}

SendPlan Workbench::PlanDocumentSend()
{
    const QString name = ShownDocumentName();
    SendPlan plan = PlanSend(m_check, name, m_sendOptions.only, m_sendDefaults);
    if (plan.verdict == SendPlan::Verdict::Damaged && m_ui.CanAsk()) {
        // The default answer sends nothing.
        if (m_ui.ShowMessage(DamagedSendQuestion(plan, name), QStringLiteral("Warning"), MessageButtons::YesNo,
                             MessageIcon::Warning)
            == MessageReply::Yes)
            plan = PlanSend(m_check, name, m_sendOptions.only, m_sendDefaults, true);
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
            plan = PlanSend(m_check, name, m_sendOptions.only, true);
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
    comparison.blocks = m_check.blocks;
    RefreshPorts();
    if (!m_detected)
        Detect();
    if (!m_detected) {
        m_ui.Beep();
        Log(QStringLiteral("ERROR: unable to compare with the equipment. Check connection"));
        comparison.problems << QStringLiteral("No equipment was found.");
    } else {
        const EquipmentReadResult read = OpenDetectedPort().Read(comparison.blocks);
        m_ui.ShowProgress(0, 0);
        DropPort();
        comparison.read = read.complete;
        comparison.problems = read.problems;
        comparison.differences = DiffProfiles(m_profile, read.profile, read.read);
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

bool Workbench::CompareWithFile(const QString& path, QList<ProfileDifference>* differences, ProfileBlocks* blocks,
                                QString* error)
{
    FileLines lines;
    const ProFileResult read = ReadProFile(path, lines);
    if (!read.ok) {
        *error = read.error;
        return false;
    }
    const DocumentCheck theirCheck = CheckDocument(lines);
    if (!theirCheck.HoldsProfile()) {
        *error = DocumentCheck::NoProfileText(QDir::toNativeSeparators(path));
        return false;
    }
    TProfile other(&lines, this);
    other.LoadFromList();
    const ProfileBlocks mine = m_check.blocks;
    const ProfileBlocks theirs = theirCheck.blocks;
    *blocks = {mine.config && theirs.config, mine.points && theirs.points, mine.messages && theirs.messages};
    *differences = DiffProfiles(m_profile, other, ProfileRecords::Of(*blocks));
    return true;
}

// ---------------------------------------------------------------- receive

bool Workbench::ReceiveDataExecute()
{
    SetEnabled(Command::ReceiveData, false);
    Log(QLatin1String("Tools: receive data started at ") + TimeStamp());
    bool received = false;

    if (UnsavedChangesPrompt()) {
        // The prompt has run: nothing unsaved is lost by dropping the document.
        m_fileName.clear();
        SetPanel(0, m_fileName);
        m_documentPresent = false;
        SetEnabled(Command::FileSave, false);
        SetEnabled(Command::FileSaveAs, false);
        m_modified = false;
        m_profile.SetDefaults();
        m_lastReceive = {};

        RefreshPorts();
        if (!m_detected)
            Detect();
        if (!m_detected) {
            SetEnabled(Command::EditMessage, false);
            SetEnabled(Command::EditConfig, false);
            SetEnabled(Command::EditPoint, false);
            SetEnabled(Command::SendData, false);
            m_ui.Beep();
            Log(QStringLiteral("ERROR: unable to receive data. Check connection"));
        } else {
            TransferEngine& engine = OpenDetectedPort();
            m_lines->clear();
            m_sentLines = 0;
            m_lastReceive = engine.Receive(m_profile);

            // A failed or broken-off read leaves no document, as the box says:
            // the profile holds the defaults overwritten by every record read,
            // and can be looked at, edited and sent, never saved by mistake
            // under the old name.
            // What a later Send of this profile may write: the blocks read.
            // A read broken off below the link trusts nothing of it.
            const bool broken = m_lastReceive.status == TransferResult::Status::Error;
            m_check = DocumentCheck::Of({!broken && !m_lastReceive.failedBlocks.contains(QLatin1String("configuration")),
                                         !broken && !m_lastReceive.failedBlocks.contains(QLatin1String("detection points")),
                                         !broken && !m_lastReceive.failedBlocks.contains(QLatin1String("text messages"))});
            if (m_lastReceive.status == TransferResult::Status::Failed) {
                m_ui.ShowMessage(QStringLiteral("Error loading equipment data. Using default."),
                                 QStringLiteral("Warning"), MessageButtons::Ok, MessageIcon::Warning);
            } else if (m_lastReceive.status == TransferResult::Status::Error) {
                m_ui.ShowMessage(QStringLiteral("Unable to receive data"), QLatin1String(ErrorCaption),
                                 MessageButtons::Ok, MessageIcon::Stop);
            } else {
                m_profile.WriteToList(*m_lines, QLatin1String(UntitledName));
                m_check = DocumentCheck::WholeProfile();
                PresentDocument(QLatin1String(UntitledName));
                m_modified = true;
                received = true;
            }
            m_ui.ShowProgress(0, 0);
            DropPort();
            EnableEditingAndSending();
        }
    }

    Log(QLatin1String("Tools: receive data exit at ") + TimeStamp());
    SetEnabled(Command::ReceiveData, true);
    return received;
}
