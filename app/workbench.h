// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/document.h"
#include "app/equipment_link.h"
#include "app/frontend.h"
#include "app/send_plan.h"
#include "app/session_log.h"
#include "app/shown_state.h"
#include "app/transfer_engine.h"
#include "profile/file_lines.h"
#include "profile/tprofile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class SerialPort;

// The main window's workflows, free of widgets, over its parts: the document
// (Document), the session log (SessionLog), the equipment link
// (EquipmentLink) and what the front end was last told (ShownState). The GUI
// and kestralin-cli drive the same implementation; the calls that only reach
// a part are kept here so the front ends speak to one object.
class Workbench {
public:
    static constexpr const char* UntitledName = Document::UntitledName;
    static constexpr const char* AccessCodeSettingsKey = EquipmentLink::AccessCodeSettingsKey;
    static constexpr const char* DefaultAccessCode = EquipmentLink::DefaultAccessCode;
    static constexpr const char* FastDetectionSettingsKey = EquipmentLink::FastDetectionSettingsKey;
    static constexpr const char* LastPortSettingsKey = EquipmentLink::LastPortSettingsKey;

    explicit Workbench(FrontEnd& ui);
    ~Workbench();

    // The parts.
    Document& GetDocument() { return m_document; }
    SessionLog& GetLog() { return m_log; }
    EquipmentLink& Link() { return m_link; }
    const EquipmentLink& Link() const { return m_link; }

    void FormCreate();                 // initial state, start lines, start time

    // File commands.
    bool UnsavedChangesPrompt() { return m_document.UnsavedChangesPrompt(); }
    void FileNewExecute() { m_document.New(); }
    void FileOpenExecute() { m_document.Open(); }
    bool OpenFile(const QString& path) { return m_document.OpenFile(path); }
    void FileSaveExecute() { m_document.Save(); }
    void FileSaveAsExecute() { m_document.SaveAs(); }
    bool SaveTo(const QString& path) { return m_document.SaveTo(path); }
    bool FormCloseQuery();             // exit: prompt, end lines, log file
    bool WriteLogFile() { return m_log.WriteFile(); }
    static QString LogFileName() { return SessionLog::FileName(); }
    static QString ElapsedTimeLine(double seconds) { return SessionLog::ElapsedTimeLine(seconds); }

    // Equipment workflows.
    void ToolsDetectExecute();
    void Detect();                     // the scan, also used by Send, Receive, monitor
    bool SendDataExecute();            // true when every line succeeded (and, with verify, read back as sent)
    bool ReceiveDataExecute();         // true when every block was read
    void RefreshPorts() { m_link.RefreshPorts(); }
    // Send selected...: Send with only the data lines of the chosen blocks;
    // the backup and the read-back cover exactly those blocks.
    bool SendSelectedExecute(ProfileBlocks blocks);
    // What Send does besides writing the lines (verify, backup). Off when the
    // workbench is made; the front ends set them from their settings or flags.
    void SetSendOptions(const SendOptions& options) { m_sendOptions = options; }
    const SendOptions& GetSendOptions() const { return m_sendOptions; }
    // Send the defaults for what the document lacks, and despite damaged
    // lines, instead of sending only what it holds (--defaults). Off when
    // the workbench is made.
    void SetSendDefaults(bool on) { m_sendDefaults = on; }
    // What the last Send decided from the document before any port was
    // touched (refused, or the blocks that went out).
    const SendPlan& LastSendPlan() const { return m_lastPlan; }
    // What the document holds (see CheckDocument).
    const DocumentCheck& Check() const { return m_document.Check(); }
    QString ShownDocumentName() const { return m_document.ShownName(); }
    // How the last Send ended (backup path, differences read back).
    const TransferResult& LastSendResult() const { return m_lastSend; }

    // Compare with equipment: reads the blocks the profile holds from the
    // equipment, without writing anything or touching the document, and
    // compares them with the profile (a = the profile, b = the equipment).
    struct EquipmentComparison {
        bool read = false;       // found and every record read
        ProfileBlocks blocks = ProfileBlocks::None();
        QList<ProfileDifference> differences;
        QStringList problems;    // what could not be read
        ProfileRecords readRecords; // the records that were read (and compared)
    };
    EquipmentComparison CompareWithEquipment();
    bool CompareWithFile(const QString& path, QList<ProfileDifference>* differences, ProfileBlocks* blocks,
                         QString* error)
    {
        return m_document.CompareWithFile(path, differences, blocks, error);
    }

    // For the editors and tools.
    TProfile& GetProfile() { return m_document.Profile(); }
    void MarkModified() { m_document.MarkModified(); }
    int GetDetectedModel() const { return m_link.GetDetectedModel(); }
    const DetectedModelSource& Models() const { return m_link; }

    int ModelCode() const { return m_link.ModelCode(); }
    bool Detected() const { return m_link.Detected(); }
    int DetectedPortIndex() const { return m_link.DetectedPortIndex(); }
    QString DetectedPortName() const { return m_link.DetectedPortName(); }
    QString ModelName() const { return m_link.ModelName(); }
    QString VersionText() const { return m_link.VersionText(); }
    float VersionNumber() const { return m_link.VersionNumber(); }
    QString StatusPanel(int panel) const { return m_shown.Panel(::StatusPanel(panel)); }

    QString FileName() const { return m_document.FileName(); }
    bool DocumentPresent() const { return m_document.Present(); }
    bool Modified() const { return m_document.Modified(); }
    const FileLines& Lines() const { return m_document.Lines(); }
    // The enabled state the workbench last gave each command.
    bool CommandEnabled(Command command) const { return m_shown.Enabled(command); }
    // For workflows outside the workbench (the monitor's launcher).
    void EnableCommand(Command command, bool enabled) { m_shown.SetEnabled(command, enabled); }
    int SentLineCount() const { return m_sentLines; }
    // What the last Receive that reached the equipment read (which blocks failed).
    const TransferResult& LastReceive() const { return m_lastReceive; }
    static QString ShownFileLine(const QByteArray& bytes) { return Document::ShownFileLine(bytes); }

    void Log(const QString& entry) { m_log.Log(entry); }
    QString TimeStamp() const;
    const QStringList& LogEntries() const { return m_log.Entries(); }
    QString LogFilePath() const { return m_log.FilePath(); }
    FrontEnd& Ui() { return m_ui; }

    void SetAccessCode(const QByteArray& code) { m_link.SetAccessCode(code); }
    QByteArray AccessCode() const { return m_link.AccessCode(); }
    void SetFastDetection(bool on) { m_link.SetFastDetection(on); }
    bool FastDetection() const { return m_link.FastDetection(); }

    TransferEngine* Engine() const { return m_link.Engine(); }
    SerialPort* Port() const { return m_link.Port(); }
    TransferEngine& OpenDetectedPort() { return m_link.OpenDetectedPort(); }
    TransferEngine& DetectedPortEngine() { return m_link.DetectedPortEngine(); }
    // Ends a scan, Send, Receive or comparison at the next line or read (see EquipmentLink).
    void SetStopRequest(std::function<bool()> stop) { m_link.SetStopRequest(std::move(stop)); }
    void DropPort() { m_link.DropPort(); }

private:
    // The message box of a Send that did not end well (nothing for a refused line).
    void ReportSendProblem(const TransferResult& sent);
    // The document's check turned into what this Send may write, asking
    // where the front end can ask.
    SendPlan PlanDocumentSend();

    FrontEnd& m_ui;
    ShownState m_shown;
    SessionLog m_log;
    EquipmentLink m_link;
    Document m_document; // after the link: its profile asks the link for the model
    int m_sentLines = 0;
    TransferResult m_lastReceive;
    SendOptions m_sendOptions;
    TransferResult m_lastSend;
    SendPlan m_lastPlan;
    bool m_sendDefaults = false;
};
