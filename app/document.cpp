// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document.h"

#include "app/frontend.h"
#include "app/session_log.h"
#include "app/shown_state.h"
#include "app/transfer_engine.h"
#include "base/shown_text.h"
#include "profile/pro_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const ModifiedQuestion = "The current file has been modified. Save changes?";
const char* const EditorCaption = "Kestralin Editor";
const char* const ErrorCaption = "Kestralin error";

// The folder part of a file name, or empty when it names no folder.
QString folderOf(const QString& fileName)
{
    if (!fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')))
        return QString();
    return QFileInfo(fileName).absolutePath();
}

} // namespace

Document::Document(FrontEnd& ui, SessionLog& log, ShownState& shown, const DetectedModelSource* models)
    : m_ui(ui)
    , m_log(log)
    , m_shown(shown)
    , m_models(models)
    , m_lines(std::make_unique<FileLines>())
    , m_profile(m_lines.get(), models)
{
}

void Document::Reset()
{
    m_fileName.clear();
    m_present = false;
    m_modified = false;
    m_shown.SetPanel(StatusPanel::FileName, m_fileName);
    m_lines->clear();
}

void Document::Present(const QString& name)
{
    m_fileName = name;
    m_shown.SetPanel(StatusPanel::FileName, m_fileName);
    m_present = true;
    m_shown.SetEnabled(Command::FileSave, true);
    m_shown.SetEnabled(Command::FileSaveAs, true);
}

void Document::Drop()
{
    m_fileName.clear();
    m_shown.SetPanel(StatusPanel::FileName, m_fileName);
    m_present = false;
    m_shown.SetEnabled(Command::FileSave, false);
    m_shown.SetEnabled(Command::FileSaveAs, false);
    m_modified = false;
    m_profile.SetDefaults();
    m_check = {};
}

QString Document::ShownName() const
{
    return m_fileName.isEmpty() ? QLatin1String(UntitledName) : QFileInfo(m_fileName).fileName();
}

void Document::EnableEditingAndSending()
{
    m_shown.SetEnabled(Command::EditMessage, m_profile.HasMessages());
    m_shown.SetEnabled(Command::EditConfig, m_profile.HasConfig());
    m_shown.SetEnabled(Command::EditPoint, m_profile.HasPoints());
    m_shown.SetEnabled(Command::SendData, true);
}

bool Document::UnsavedChangesPrompt()
{
    if (!m_present || !m_modified)
        return true;
    const MessageReply reply = m_ui.ShowMessage(QLatin1String(ModifiedQuestion), QLatin1String(EditorCaption),
                                                MessageButtons::YesNoCancel, MessageIcon::Question);
    switch (reply) {
    case MessageReply::Yes:
        Save();
        return !m_modified; // a failed or cancelled save stops the caller
    case MessageReply::No:
        return true;
    default:
        return false;
    }
}

void Document::New()
{
    if (!UnsavedChangesPrompt())
        return;
    m_lines->clear();
    Present(QLatin1String(UntitledName));
    m_profile.SetDefaults();
    m_check = DocumentCheck::WholeProfile();
    EnableEditingAndSending();
    m_modified = true;
    m_log.Log(QLatin1String("new file ") + m_fileName);
}

void Document::Open()
{
    if (!UnsavedChangesPrompt())
        return;
    const QString path = m_ui.AskOpenFileName(QStringLiteral("Open PRO file"), QStringLiteral("PRO files (*.pro)"));
    if (path.isEmpty())
        return;
    OpenFile(path);
}

QString Document::ShownFileLine(const QByteArray& bytes)
{
    ShownTextRule rule;
    rule.keepTab = true;
    return ShownText(FileLineText(bytes), rule);
}

bool Document::OpenFile(const QString& path)
{
    // Read into a list of its own: a file that cannot be read changes nothing.
    FileLines lines;
    const ProFileResult read = ReadProFile(path, lines);
    if (!read.ok) {
        m_ui.ShowMessage(read.error, QLatin1String(ErrorCaption), MessageButtons::Ok, MessageIcon::Stop);
        return false;
    }
    *m_lines = std::move(lines);
    Present(path);
    m_modified = false;
    m_profile.LoadFromList();
    EnableEditingAndSending();
    m_log.Log(QLatin1String("open file ") + m_fileName);
    for (qsizetype i = 0; i < m_lines->size() && i < 3; ++i)
        m_log.Log(ShownFileLine(m_lines->at(i)));
    const TProfile::LoadReport& load = m_profile.LastLoad();
    if (load.stoppedAtLine > 0)
        m_log.Log(QStringLiteral("line %1: \"send\" without a command; the rest of the file was not read")
                      .arg(load.stoppedAtLine));
    // Nobody should send the defaults to a meter thinking they are this file.
    if (load.HeldNoProfileData())
        m_ui.ShowMessage(QStringLiteral("%1 holds no profile data").arg(QDir::toNativeSeparators(path)),
                         QStringLiteral("Warning"), MessageButtons::Ok, MessageIcon::Warning);
    // Lines the reader passed over leave their records at the defaults: say
    // which, so nobody sends those defaults unawares.
    m_check = CheckDocument(*m_lines);
    const QStringList damaged = m_check.DamagedLineTexts(ShownName());
    for (int i = 0; i < damaged.size(); ++i) {
        if (m_check.damaged[i].number != load.stoppedAtLine) // that one is logged above
            m_log.Log(damaged[i]);
    }
    if (!damaged.isEmpty() && !load.HeldNoProfileData() && m_ui.CanAsk())
        m_ui.ShowMessage(QStringLiteral("Some data lines of %1 are damaged; their records keep the defaults:\n%2\n\n"
                                        "Nothing is sent from this file without asking first.")
                             .arg(ShownName(), damaged.join(QLatin1Char('\n'))),
                         QStringLiteral("Warning"), MessageButtons::Ok, MessageIcon::Warning);
    return true;
}

void Document::Save()
{
    if (m_fileName == QLatin1String(UntitledName)) {
        SaveAs();
        return;
    }
    m_profile.WriteToList(*m_lines, m_fileName);
    const ProFileResult written = WriteProFile(m_fileName, *m_lines);
    if (!ReportSaveResult(written.ok, written.error))
        return;
    m_modified = false;
    m_log.Log(QLatin1String("file saved ") + m_fileName);
}

void Document::SaveAs()
{
    QString path = m_ui.AskSaveFileName(QStringLiteral("Save As..."), QStringLiteral("PRO file (*.pro)"),
                                        m_fileName, folderOf(m_fileName));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".pro");
    SaveTo(path);
}

bool Document::SaveTo(const QString& path)
{
    m_profile.WriteToList(*m_lines, path);
    const ProFileResult written = WriteProFile(path, *m_lines);
    if (!ReportSaveResult(written.ok, written.error))
        return false;
    m_fileName = path;
    m_shown.SetPanel(StatusPanel::FileName, m_fileName);
    m_modified = false;
    m_log.Log(QLatin1String("file saved as ") + m_fileName);
    return true;
}

// The box names the file and the reason under the fixed text, so the user
// knows what to mend; the document stays modified, and the old file is intact
// (WriteProFile replaces it only once the new text is complete).
bool Document::ReportSaveResult(bool ok, const QString& error)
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

bool Document::CompareWithFile(const QString& path, QList<ProfileDifference>* differences, ProfileBlocks* blocks,
                               QString* error)
{
    FileLines lines;
    const ProFileResult read = ReadProFile(path, lines);
    if (!read.ok) {
        *error = read.error;
        return false;
    }
    // A file that holds no profile compares nothing: "no differences" would mislead.
    const DocumentCheck theirCheck = CheckDocument(lines);
    if (!theirCheck.HoldsProfile()) {
        *error = DocumentCheck::NoProfileText(QDir::toNativeSeparators(path));
        return false;
    }
    TProfile other(&lines, m_models);
    other.LoadFromList();
    const ProfileBlocks mine = m_check.blocks;
    const ProfileBlocks theirs = theirCheck.blocks;
    *blocks = {mine.config && theirs.config, mine.points && theirs.points, mine.messages && theirs.messages};
    *differences = DiffProfiles(m_profile, other, ProfileRecords::Of(*blocks));
    return true;
}
