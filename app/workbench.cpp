#include "app/workbench.h"

#include "app/model_table.h"
#include "app/send_line.h"
#include "link/port_table.h"
#include "link/protocol.h"
#include "link/serial_port.h"
#include "profile/pro_file.h"
#include "profile/program_info.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <exception>
#include <new>

namespace {

constexpr int ConfigByteCount = 0x016;
constexpr int PointByteCount = 0x014;
constexpr int ReceiveReadCount = 1 + PointCount + MessageCount;
constexpr int DetectImageFound = 14;
constexpr int DetectImageNotFound = 13;

const char* const ModifiedQuestion = "The current file has been modified. Save changes?";
const char* const EditorCaption = "Kestralin Editor";
const char* const ErrorCaption = "Kestralin error";
const char* const CBandNotice =
    "The equipment version must be upgraded if C-Band option is needed.\n"
    "Please, contact with your distributor.";

// The enabled state of each command when the window is created, in the order
// of the Command enumeration.
constexpr std::array<bool, CommandCount> StartEnabled = {
    true, true, false, false, true,      // New, Open, Save, Save As, Exit
    false, false, false,                 // Point, Config, Message
    false, true, true, true, true, true, // Send, Receive, Editor, Terminal, Monitor, Detect
    true,                                // About
};

QString latin1(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// A .pro line holds equipment texts (one byte a character) but its header
// names the file in the system's encoding: show a line as UTF-8 when it is
// valid UTF-8, so a saved path reads right, and byte for byte otherwise.
QString fileLineText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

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
    m_log.append(entry);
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
    m_log.clear();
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
        Log(fileLineText(m_lines->at(i)));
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
    for (QString entry : m_log) {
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

void Workbench::ReplacePort(std::unique_ptr<SerialPort> port)
{
    DropPort();
    m_port = std::move(port);
}

void Workbench::DropPort()
{
    if (m_port) {
        m_port->ClosePort();
        m_port.reset();
    }
}

void Workbench::LogLinkProblem()
{
    // Time-outs and refusals are the protocol's own answers; a device that is
    // missing, busy, forbidden or gone deserves its reason in the log.
    const LinkError error = m_port->LastError();
    if (error != LinkError::None && error != LinkError::NotMapped && error != LinkError::Timeout
        && error != LinkError::Rejected)
        Log(m_port->LastErrorText());
}

void Workbench::OpenDetectedPort()
{
    DropPort();
    m_port = std::make_unique<SerialPort>();
    m_port->SelectPort(m_detectedPort);
    if (!m_port->OpenPort())
        LogLinkProblem(); // the first command will fail and say so
    m_port->ConfigurePort();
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
    Log(QStringLiteral("%1: %2 has gone; the equipment is no longer detected")
            .arg(PortTable::NameOf(m_detectedPort), m_detectedDevice));
    m_detected = false;
    m_detectedPort = -1;
    SetPanel(1, QString());
    SetPanel(2, QString());
}

bool Workbench::IdentifyEquipment()
{
    QByteArray reply = "*?NAM";
    if (!m_port->Query(reply, NamQueryLimit) || reply.isEmpty())
        return false;
    if (!reply.contains('*'))
        return false; // no answer, whatever else the line holds
    const QByteArray name = ModelNameFromReply(reply);
    const int code = ModelCodeOf(name);

    // No answer or no digit: version 0, so the C-band notice shows.
    EquipmentVersion version;
    reply = "*?VER";
    if (m_port->Query(reply, NamQueryLimit) && !reply.isEmpty())
        version = VersionFromReply(reply);
    if (code == ModelUnknown)
        return false;

    m_modelCode = code;
    m_modelName = latin1(name);
    m_versionNumber = version.number;
    m_versionText = latin1(version.text);
    if (code == ModelKestralin || code == ModelKestralinPlus) {
        m_port->SendCommand(m_accessCode);
        m_publishedModel = code;
        m_profile.SetModelMessage();
    }
    return true;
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
        m_port = std::make_unique<SerialPort>();
    } catch (const std::bad_alloc&) {
        Log(QStringLiteral("Unable to create object port"));
        SetEnabled(Command::ToolsDetect, true);
        return;
    }

    for (int index = 0; index < PortSlots; ++index) {
        m_port->SelectPort(index);
        const QString name = m_port->PortName();
        if (!m_port->OpenPort()) {
            Log(name + QLatin1String(" not available"));
            LogLinkProblem();
            continue;
        }
        m_ui.ProcessMessages();
        m_port->ConfigurePort();
        if (IdentifyEquipment()) {
            m_ui.SetDetectImage(DetectImageFound);
            Log(QStringLiteral("%1 -> %2 ver%3").arg(name, m_modelName, m_versionText));
            if (m_versionNumber < CBandVersionLimit)
                Log(QLatin1String(CBandNotice));
            m_detected = true;
            m_detectedPort = index;
            const PortEntry entry = PortTable::Current().Entry(index);
            m_detectedDevice = entry.device;
            m_detectedPresence = entry.presence;
            break;
        }
        m_ui.SetDetectImage(DetectImageNotFound);
        Log(name + QLatin1String(" -> not used"));
        m_port->ClosePort();
    }

    if (m_detected) {
        m_port->SelectPort(m_detectedPort); // closes it; it stays with the window
        SetPanel(1, m_modelName);
        SetPanel(2, m_port->PortName());
    }
    SetEnabled(Command::ToolsDetect, true);
}

// ---------------------------------------------------------------- send

bool Workbench::SendDataExecute()
{
    SetEnabled(Command::SendData, false);
    Log(QLatin1String("Tools: send data started at ") + TimeStamp());
    bool allSent = false;

    RefreshPorts();
    if (!m_detected)
        Detect();
    if (!m_detected) {
        m_ui.Beep();
        Log(QStringLiteral("ERROR: unable to send data. Check connection"));
    } else {
        OpenDetectedPort();
        // What goes out is always the profile in memory, never the file on disk.
        m_profile.WriteToList(*m_lines, m_fileName);
        m_port->SendCommand(m_accessCode);
        try {
            m_sentLines = 0;
            bool ok = true;
            const int total = int(m_lines->size());
            for (int k = 0; k < total && ok; ++k) {
                const QByteArray line = m_lines->at(k);
                const SendLine parsed = ClassifySendLine(line);
                if (parsed.kind == SendLine::Kind::Incomplete) {
                    ok = false;
                } else if (parsed.kind == SendLine::Kind::Command) {
                    ++m_sentLines;
                    ok = m_port->SendCommand(parsed.command);
                }
                if (ok) {
                    Log(fileLineText(line) + QLatin1String(" OK"));
                } else {
                    Log(QLatin1String("error at: ") + fileLineText(line));
                    LogLinkProblem();
                }
                m_ui.ShowProgress(k + 1, total);
            }
            if (ok) {
                Log(m_fileName + QLatin1String(" sent to remote equipment"));
                Log(QStringLiteral("processed %1 data lines of %2").arg(m_sentLines).arg(total));
                m_port->SendCommand("*RST");
                allSent = true;
            }
        } catch (const std::exception&) {
            allSent = false;
            m_ui.ShowMessage(QStringLiteral("Unable to send data"), QLatin1String(ErrorCaption),
                             MessageButtons::Ok, MessageIcon::Stop);
        }
        m_ui.ShowProgress(0, 0);
        DropPort();
    }

    Log(QLatin1String("Tools: send data exit at ") + TimeStamp());
    SetEnabled(Command::SendData, true);
    return allSent;
}

// ---------------------------------------------------------------- receive

bool Workbench::ReadBlock(const char* loadingLine, const std::vector<std::pair<std::uint16_t, int>>& reads,
                          int& readsDone)
{
    Log(QLatin1String(loadingLine));
    const int blockEnd = readsDone + int(reads.size());
    for (const auto& [address, count] : reads) {
        m_ui.ProcessMessages();
        QByteArray buffer = MemoryReadCommand(address, count);
        const bool ok = m_port->Query(buffer, LongQueryLimit);
        Log(latin1(buffer));
        m_ui.ShowProgress(++readsDone, ReceiveReadCount);
        if (!ok || buffer.isEmpty()) {
            LogLinkProblem();
            readsDone = blockEnd; // the rest of the block is not read
            return false;
        }
        m_profile.ApplyMemoryImage(address, buffer.mid(MemoryReplyPrefix));
    }
    return true;
}

bool Workbench::ReceiveDataExecute()
{
    SetEnabled(Command::ReceiveData, false);
    Log(QLatin1String("Tools: receive data started at ") + TimeStamp());
    bool received = false;

    if (UnsavedChangesPrompt()) {
        // The document as it stands, for a transfer that breaks off half-way:
        // it must not leave a mix of defaults and equipment data in its place.
        const TProfile savedProfile = m_profile;
        const FileLines savedLines = *m_lines;
        const QString savedName = m_fileName;
        const bool savedPresent = m_documentPresent;
        const bool savedModified = m_modified;
        const std::array<bool, CommandCount> savedEnabled = m_enabled;
        RefreshPorts();
        const bool detectedBefore = m_detected;

        m_fileName.clear();
        SetPanel(0, m_fileName);
        m_documentPresent = false;
        SetEnabled(Command::FileSave, false);
        SetEnabled(Command::FileSaveAs, false);
        m_modified = false;
        m_profile.SetDefaults();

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
            OpenDetectedPort();
            m_lines->clear();
            m_port->SendCommand(m_accessCode);
            m_sentLines = 0;

            // The message area's layout is the one the defaults give.
            std::vector<std::pair<std::uint16_t, int>> configReads { { ConfigAddress, ConfigByteCount } };
            std::vector<std::pair<std::uint16_t, int>> pointReads;
            for (int k = 0; k < PointCount; ++k)
                pointReads.emplace_back(std::uint16_t(PointsAddress + PointSize * k), PointByteCount);
            std::vector<std::pair<std::uint16_t, int>> messageReads;
            std::uint32_t address = MessagesAddress;
            for (int i = 0; i < MessageCount; ++i) {
                const int count = int(m_profile.GetMessageMaxLen(i)) + 1;
                messageReads.emplace_back(std::uint16_t(address), count);
                address += std::uint32_t(count);
            }

            bool restore = false;
            try {
                int readsDone = 0;
                int failedBlocks = 0;
                failedBlocks += ReadBlock("loading configuration data...", configReads, readsDone) ? 0 : 1;
                failedBlocks += ReadBlock("loading identification points data...", pointReads, readsDone) ? 0 : 1;
                failedBlocks += ReadBlock("loading text messages data...", messageReads, readsDone) ? 0 : 1;
                if (failedBlocks > 0) {
                    m_ui.ShowMessage(QStringLiteral("Error loading equipment data. Using default."),
                                     QStringLiteral("Warning"), MessageButtons::Ok, MessageIcon::Warning);
                    restore = true;
                } else {
                    Log(QStringLiteral("received data from remote equipment"));
                    m_profile.WriteToList(*m_lines, QLatin1String(UntitledName));
                    PresentDocument(QLatin1String(UntitledName));
                    m_modified = true;
                    received = true;
                }
            } catch (const std::exception&) {
                restore = true;
                m_ui.ShowMessage(QStringLiteral("Unable to receive data"), QLatin1String(ErrorCaption),
                                 MessageButtons::Ok, MessageIcon::Stop);
            }
            m_ui.ShowProgress(0, 0);
            DropPort();

            if (restore) {
                m_profile = savedProfile;
                if (!detectedBefore)
                    m_profile.SetModelMessage(); // message 0 names the model just found
                *m_lines = savedLines;
                m_fileName = savedName;
                SetPanel(0, m_fileName);
                m_documentPresent = savedPresent;
                m_modified = savedModified;
                for (Command c : { Command::FileSave, Command::FileSaveAs, Command::EditMessage,
                                   Command::EditConfig, Command::EditPoint, Command::SendData })
                    SetEnabled(c, savedEnabled[std::size_t(c)]);
            } else {
                EnableEditingAndSending();
            }
        }
    }

    Log(QLatin1String("Tools: receive data exit at ") + TimeStamp());
    SetEnabled(Command::ReceiveData, true);
    return received;
}
