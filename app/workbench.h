// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frontend.h"
#include "app/send_plan.h"
#include "app/transfer_engine.h"
#include "profile/detected_model_source.h"
#include "profile/document_check.h"
#include "profile/file_lines.h"
#include "profile/tprofile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <ctime>
#include <memory>
#include <mutex>

class SerialPort;

// The main window's state and its workflows, free of widgets: the document
// (profile, file lines, file name, flags), the detection result and the port.
// The GUI and kestralin-cli drive the same implementation.
class Workbench : public DetectedModelSource, private TransferSink {
public:
    static constexpr const char* UntitledName = "Untitled.PRO";
    // The access code goes out before memory transfers; a setting so that a
    // site with other equipment firmware can change it without a new build.
    static constexpr const char* AccessCodeSettingsKey = "Equipment/AccessCode";
    static constexpr const char* DefaultAccessCode = TransferEngine::DefaultAccessCode;
    // Detection probes every port at once when this is true (off by default).
    static constexpr const char* FastDetectionSettingsKey = "Equipment/FastDetection";
    // Where equipment was found last ("COM3"); fast detection tries it first.
    static constexpr const char* LastPortSettingsKey = "Equipment/LastPort";

    explicit Workbench(FrontEnd& ui);
    ~Workbench() override;

    void FormCreate();                 // initial state, start lines, start time

    // File commands.
    bool UnsavedChangesPrompt();       // true when the caller may go on
    void FileNewExecute();
    void FileOpenExecute();            // asks for the file, then OpenFile
    bool OpenFile(const QString& path);
    void FileSaveExecute();
    void FileSaveAsExecute();
    bool SaveTo(const QString& path);  // WriteToList + write, no dialog
    bool FormCloseQuery();             // exit: prompt, end lines, log file
    bool WriteLogFile();
    static QString LogFileName();      // "KESTRALIN.LOG"
    // "Elapsed time: %5.2f seconds" for a whole number of seconds.
    static QString ElapsedTimeLine(double seconds);

    // Equipment workflows.
    void ToolsDetectExecute();
    void Detect();                     // the scan, also used by Send, Receive, monitor
    bool SendDataExecute();            // true when every line succeeded (and, with verify, read back as sent)
    bool ReceiveDataExecute();         // true when every block was read
    // Brings the default port table up to date with the devices present
    // (PortTable::Refresh), logs each device that came or went, and makes the
    // program not detected when the detected port's device went away. Every
    // detection calls it first; an explicit table never changes.
    void RefreshPorts();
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
    // What the document holds (see CheckDocument): set by Open, New and Receive.
    const DocumentCheck& Check() const { return m_check; }
    // The document's name as messages show it ("site.pro").
    QString ShownDocumentName() const;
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
    };
    EquipmentComparison CompareWithEquipment();
    // Compare with file: the profile against a .pro file read as File Open
    // reads it (message 0 is then the model name on both sides), over the
    // blocks both hold; false with the reason when the file cannot be read.
    bool CompareWithFile(const QString& path, QList<ProfileDifference>* differences, ProfileBlocks* blocks,
                         QString* error);

    // For the editors and tools.
    TProfile& GetProfile() { return m_profile; }
    void MarkModified() { m_modified = true; }
    int GetDetectedModel() const override { return m_publishedModel; }

    int ModelCode() const { return m_modelCode; }   // of the last accepted model
    bool Detected() const { return m_detected; }
    int DetectedPortIndex() const { return m_detectedPort; }
    QString ModelName() const { return m_modelName; }
    QString VersionText() const { return m_versionText; }
    float VersionNumber() const { return m_versionNumber; }
    QString StatusPanel(int panel) const { return m_panels[panel]; }

    QString FileName() const { return m_fileName; }
    bool DocumentPresent() const { return m_documentPresent; }
    bool Modified() const { return m_modified; }
    const FileLines& Lines() const { return *m_lines; }
    // The enabled state the workbench last gave each command.
    bool CommandEnabled(Command command) const { return m_enabled[std::size_t(command)]; }
    // For workflows outside the workbench (the monitor's launcher).
    void EnableCommand(Command command, bool enabled) { SetEnabled(command, enabled); }
    int SentLineCount() const { return m_sentLines; }
    // What the last Receive that reached the equipment read (which blocks failed).
    const TransferResult& LastReceive() const { return m_lastReceive; }
    static QString ShownFileLine(const QByteArray& bytes);

    void Log(const QString& entry);
    QString TimeStamp() const;
    const QStringList& LogEntries() const { return m_log; }
    QString LogFilePath() const { return m_logFilePath; }
    FrontEnd& Ui() { return m_ui; }

    // Settings of the link: the access code the equipment expects first.
    void SetAccessCode(const QByteArray& code); // also masked when typed in the terminal while a trace runs
    QByteArray AccessCode() const { return m_accessCode; }
    // Detection with every port probed at once: the same result and log
    // lines as the port-by-port scan, in one silent wait instead of one per
    // port. Read from the settings when the workbench is made; not stored here.
    void SetFastDetection(bool on) { m_fastDetection = on; }
    bool FastDetection() const { return m_fastDetection; }

    // The equipment link held by the window: the engine of the detected port
    // (left by detection, closed) or null.
    TransferEngine* Engine() const { return m_engine.get(); }
    SerialPort* Port() const;
    // A fresh engine on the detected port, opened (a device that does not
    // open gets its reason logged); the workflows and the monitor's launcher
    // use it. Call only when Detected().
    TransferEngine& OpenDetectedPort();
    void DropPort();

private:
    void SetEnabled(Command command, bool enabled);
    void SetPanel(int panel, const QString& text);
    // A document is there: its name in panel 0, Save and Save As enabled.
    void PresentDocument(const QString& name);
    // The Edit commands as the profile's block flags say, and Send.
    void EnableEditingAndSending();
    // The message box of a Send that did not end well (nothing for a refused line).
    void ReportSendProblem(const TransferResult& sent);
    // The document's check turned into what this Send may write, asking
    // where the front end can ask.
    SendPlan PlanDocumentSend();
    // TransferSink: the engines' lines go to the log, the rest to the front end.
    void EngineLog(const QString& line) override { Log(line); }
    void EngineProgress(int done, int total) override { m_ui.ShowProgress(done, total); }
    void EngineProbed(bool found) override;
    void EngineIdle() override { m_ui.ProcessMessages(); }
    bool ReportSaveResult(bool ok, const QString& error);
    bool WriteLogTo(const QString& path, QString* error) const;

    FrontEnd& m_ui;
    std::unique_ptr<FileLines> m_lines;
    TProfile m_profile;
    std::unique_ptr<TransferEngine> m_engine;
    QString m_fileName;
    bool m_documentPresent = false;
    bool m_modified = false;
    int m_modelCode = 0;
    int m_publishedModel = ModelUnknown;
    QString m_modelName;
    QString m_versionText;
    float m_versionNumber = 0.0f;
    bool m_detected = false;
    int m_detectedPort = -1;
    // The detected port's device and its stay in the default table (PortEntry::presence).
    QString m_detectedDevice;
    std::uint64_t m_detectedPresence = 0;
    int m_sentLines = 0;
    TransferResult m_lastReceive;
    SendOptions m_sendOptions;
    TransferResult m_lastSend;
    DocumentCheck m_check;
    SendPlan m_lastPlan;
    bool m_sendDefaults = false;
    QString m_panels[3];
    // The GUI thread may log (a serial trace that failed) while a workflow
    // logs on the worker thread.
    mutable std::mutex m_logMutex;
    QStringList m_log;
    QString m_logFilePath;
    std::time_t m_startTime = 0;
    QByteArray m_accessCode = DefaultAccessCode;
    bool m_fastDetection = false;
    std::array<bool, CommandCount> m_enabled {};
};
