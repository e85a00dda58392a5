// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QStatusBar;
class QToolBar;
class ScratchFindDialog;

// The small plain-text editor of the Tools menu. Created once and shown
// modally each time; a close with the title-bar button keeps everything.
//
// Choices of the text editor:
// Open refuses a named pipe or a device (the regular-file check of File
// Open; reading one blocked until something wrote to it). "Text not found"
// comes over the find dialog, which stays in front of the editor, and is as
// wide as its caption. Yes in the save query followed by a cancelled or
// failed save stops the command, so no text is lost. A file is read whole
// before the text is replaced: a failed load ("Unable to edit: the file is
// too long", also for files above MaxFileBytes = 16 MiB, with a second line
// "<file>: <reason>") keeps the text, names and caption. Saves are whole or
// nothing (WriteWholeFile: a device or a pipe is refused) and a failure says
// "Unable to save <file>: <reason>", keeping the text modified. Files keep their line ends (CR LF stays CR LF) and
// their encoding (UTF-8 when the file was valid UTF-8, else Latin-1, so
// every byte comes back as it was); a last line end does not add an empty
// line. New and Exit reset the caption to "Tools Editor". Printing uses the
// edit control's font (Courier New, 8 pt) but prints the body in black,
// since the control's yellow is for its navy background; MetricsFor gives h
// and n.
class TScratchPad : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* Caption = "Tools Editor";
    // Files above this size are refused rather than half loaded.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    explicit TScratchPad(QWidget* parent = nullptr);
    ~TScratchPad() override;

    QPlainTextEdit* Memo() const { return m_memo; }
    ScratchFindDialog* FindDlg() const { return m_findDlg; }
    QToolBar* SpeedBar() const { return m_speedBar; }
    QString OpenFileName() const { return m_openFileName; }
    QString SaveFileName() const { return m_saveFileName; }
    bool Modified() const;
    // Where the open and save dialogs start: the file's folder, else the
    // folder last used for the editor's files.
    QString DialogStartFolder() const;
    QPrinter& Printer() { return *m_printer; }

    struct PrintMetrics {
        int lineHeight = 0;   // h, printer pixels
        int linesPerPage = 0; // n: the last row of a page
    };
    static PrintMetrics MetricsFor(QPrinter& printer, const QFont& font);
    // Lays out the printed pages on painter (a page of pageSize pixels);
    // newPage starts the next one. Returns the number of pages.
    static int PaintPages(QPainter& painter, const QSize& pageSize, const PrintMetrics& metrics,
                          const QString& fileName, const QStringList& lines, const std::function<void()>& newPage);

public slots:
    void FileNewClick();
    void FileOpenClick();
    bool FileSaveClick();
    bool FileSaveAsClick();
    void FileExitClick();
    void FilePrintClick();
    void FilePrintSetupClick();
    void EditUndoClick();
    void EditSelectAllClick();
    void EditCutClick();
    void EditCopyClick();
    void EditPasteClick();
    void SpeedSearchBtnClick();
    void FindDlgFind();

protected:
    // The user's answers; a test answers them itself.
    virtual QMessageBox::StandardButton AskSaveChanges();
    virtual QString AskOpenFileName();
    virtual QString AskSaveFileName();
    virtual bool AskPrint(QPrinter& printer);
    virtual void AskPrinterSetup(QPrinter& printer);
    virtual void ShowStop(const QString& text);
    static void WidenForCaption(QMessageBox& box);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool SaveQuery(); // false: the command stops
    struct LoadFailure {
        QString reason;       // as the system says it, or the editor's own
        bool tooLong = false; // the file is larger than MaxFileBytes
    };
    bool LoadFile(const QString& path, LoadFailure& failure);
    bool SaveText(const QString& path);
    void SetCaptionFor(const QString& path);
    void PrintText(QPrinter& printer);
    QStringList TextLines() const;

    QPlainTextEdit* m_memo;
    QToolBar* m_speedBar;
    QStatusBar* m_statusBar;
    ScratchFindDialog* m_findDlg;
    std::unique_ptr<QPrinter> m_printer;
    QString m_openFileName;
    QString m_saveFileName;
    bool m_crlf = false;   // line ends of the loaded file
    bool m_utf8 = false;   // the loaded file was UTF-8 text
};
