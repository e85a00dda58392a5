#pragma once

#include "app/frontend.h"
#include "profile/detected_model_source.h"
#include "profile/file_lines.h"
#include "profile/tprofile.h"

#include <QString>
#include <QStringList>

#include <ctime>
#include <memory>

class SerialPort;

// The main window's state and its workflows, free of widgets: the document
// (profile, file lines, file name, flags), the detection result and the port.
// The GUI and kestralin-cli drive the same implementation.
class Workbench : public DetectedModelSource {
public:
    static constexpr const char* UntitledName = "Untitled.PRO";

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

    // Equipment workflows.
    void ToolsDetectExecute();
    void Detect();                     // the scan, also used by Send, Receive, monitor
    bool SendDataExecute();            // true when every line succeeded
    bool ReceiveDataExecute();         // true when every block was read

    // For the editors and tools.
    TProfile& GetProfile() { return m_profile; }
    void MarkModified() { m_modified = true; }
    int GetDetectedModel() const override { return m_publishedModel; }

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
    int SentLineCount() const { return m_sentLines; }

    void Log(const QString& entry);
    QString TimeStamp() const;
    const QStringList& LogEntries() const { return m_log; }
    QString LogFilePath() const { return m_logFilePath; }
    FrontEnd& Ui() { return m_ui; }

    // Settings of the link: the access code the equipment expects first.
    void SetAccessCode(const QByteArray& code) { m_accessCode = code; }
    QByteArray AccessCode() const { return m_accessCode; }

    // The equipment link held by the window (the monitor borrows it).
    SerialPort* Port() const { return m_port.get(); }
    void ReplacePort(std::unique_ptr<SerialPort> port);
    void DropPort();

private:
    FrontEnd& m_ui;
    std::unique_ptr<FileLines> m_lines;
    TProfile m_profile;
    std::unique_ptr<SerialPort> m_port;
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
    int m_sentLines = 0;
    QString m_panels[3];
    QStringList m_log;
    QString m_logFilePath;
    std::time_t m_startTime = 0;
    QByteArray m_accessCode = "*58203";
};
