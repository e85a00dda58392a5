// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/document_check.h"
#include "profile/file_lines.h"
#include "profile/profile_blocks.h"
#include "profile/profile_diff.h"
#include "profile/tprofile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class DetectedModelSource;
class FrontEnd;
class SessionLog;
class ShownState;

// The document of the window: the profile, the file lines it was read from
// or is written to, the file name and whether it changed since. New, Open,
// Save and Save As, and the prompt that keeps unsaved changes from being lost.
class Document {
public:
    static constexpr const char* UntitledName = "Untitled.PRO";

    // models tells the profile which model was detected (message 0).
    Document(FrontEnd& ui, SessionLog& log, ShownState& shown, const DetectedModelSource* models);

    // As when the window is created: no document, no name, no lines.
    void Reset();

    bool UnsavedChangesPrompt();       // true when the caller may go on
    void New();
    void Open();                       // asks for the file, then OpenFile
    bool OpenFile(const QString& path);
    void Save();
    void SaveAs();
    bool SaveTo(const QString& path);  // WriteToList + write, no dialog
    // No document any more (what Receive does once the prompt has run): the
    // profile holds the defaults, nothing can be saved.
    void Drop();
    // A document named name is there: its name in panel 0, Save and Save As enabled.
    void Present(const QString& name);
    // The Edit commands as the profile's block flags say, and Send.
    void EnableEditingAndSending();

    // The profile against a .pro file read as Open reads it (message 0 is
    // then the model name on both sides), over the blocks both hold; false
    // with the reason when the file cannot be read.
    bool CompareWithFile(const QString& path, QList<ProfileDifference>* differences, ProfileBlocks* blocks,
                         QString* error);

    TProfile& Profile() { return m_profile; }
    const TProfile& Profile() const { return m_profile; }
    FileLines& Lines() { return *m_lines; }
    const FileLines& Lines() const { return *m_lines; }
    QString FileName() const { return m_fileName; }
    bool Present() const { return m_present; }
    bool Modified() const { return m_modified; }
    void MarkModified() { m_modified = true; }
    // What the document holds (see CheckDocument): set by Open and New, and
    // by the Receive that filled it (the blocks read).
    const DocumentCheck& Check() const { return m_check; }
    void SetCheck(const DocumentCheck& check) { m_check = check; }
    // The document as messages name it ("site.pro").
    QString ShownName() const;

    // A line of a file as the log shows it: control bytes (but a tab) as
    // \xHH, so that a binary file cannot put raw control codes into the pane
    // or the log.
    static QString ShownFileLine(const QByteArray& bytes);

private:
    bool ReportSaveResult(bool ok, const QString& error);

    FrontEnd& m_ui;
    SessionLog& m_log;
    ShownState& m_shown;
    const DetectedModelSource* m_models;
    std::unique_ptr<FileLines> m_lines;
    TProfile m_profile;
    QString m_fileName;
    bool m_present = false;
    bool m_modified = false;
    DocumentCheck m_check;
};
