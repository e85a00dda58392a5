// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/tscratchpad.h"

#include "tests/file_open_watch.h"
#include "tools/ui/scratch_find_dialog.h"

#include <QDir>
#include <QMessageBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The editor with its questions answered by the test.
class AnsweredPad : public TScratchPad {
public:
    QMessageBox::StandardButton saveAnswer = QMessageBox::Cancel;
    QStringList openAnswers; // taken in order; none left = the user cancels
    QStringList saveAnswers;
    QString pdfPath;         // where printing goes; empty = the user cancels
    int saveQuestions = 0;
    int openDialogs = 0;
    int saveDialogs = 0;
    int printDialogs = 0;
    QStringList stops;
    PrintMetrics metrics;

protected:
    QMessageBox::StandardButton AskSaveChanges() override
    {
        ++saveQuestions;
        return saveAnswer;
    }
    QString AskOpenFileName() override
    {
        ++openDialogs;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString AskSaveFileName() override
    {
        ++saveDialogs;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    bool AskPrint(QPrinter& printer) override
    {
        ++printDialogs;
        if (pdfPath.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        printer.setPageSize(QPageSize(QPageSize::A4));
        metrics = MetricsFor(printer, Memo()->font());
        return true;
    }
    void ShowStop(const QString& text) override { stops.append(text); }
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int PdfPages(const QString& path)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(ReadAll(path)).count(page));
}

void Type(AnsweredPad& pad, const QString& text)
{
    pad.Memo()->setFocus();
    QTextCursor cursor = pad.Memo()->textCursor();
    cursor.movePosition(QTextCursor::End);
    pad.Memo()->setTextCursor(cursor);
    pad.Memo()->insertPlainText(text); // as typing does: sets the modified flag
}

} // namespace

class TScratchPadTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void startsEmpty();
    void saveQuery_data();
    void saveQuery();
    void saveOfNewTextBecomesSaveAs();
    void saveOnOpenedFileWritesBack();
    void failedLoadKeepsTextAndCaption_data();
    void failedLoadKeepsTextAndCaption();
    void failedSaveSaysWhy();
    void saveRefusesAPipe();
    void fileDialogsNeverReadFiles();
    void textNotFoundKeepsTheFindDialogInFront();
    void find_data();
    void find();
    void printPageBreak();
    void printCancelled();
    void ctrlIPrints();
    void dialogsStartBesideTheFile_elseWhereTheLastOneWas();
    void closeAndReopenKeepsTextAndCaption_data();
    void closeAndReopenKeepsTextAndCaption();
    void exitEmptiesEverything();

private:
    QTemporaryDir m_dir;
};

void TScratchPadTest::init()
{
    QVERIFY(m_dir.isValid());
}

void TScratchPadTest::startsEmpty()
{
    AnsweredPad pad;
    QCOMPARE(pad.windowTitle(), QStringLiteral("Tools Editor"));
    QVERIFY(pad.Memo()->toPlainText().isEmpty());
    QVERIFY(!pad.Modified());
    QVERIFY(pad.OpenFileName().isEmpty() && pad.SaveFileName().isEmpty());
    QCOMPARE(pad.Memo()->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(pad.Memo()->font().pointSize(), 8);
    QVERIFY(!pad.Memo()->tabChangesFocus());
}

void TScratchPadTest::saveQuery_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveAsGiven"); // Yes: the Save as dialog gets a name, or is cancelled
    QTest::addColumn<bool>("textKept");

    for (const char* command : {"new", "open", "exit"}) {
        QTest::addRow("%s, Cancel", command) << command << int(QMessageBox::Cancel) << false << true;
        QTest::addRow("%s, No", command) << command << int(QMessageBox::No) << false << false;
        QTest::addRow("%s, Yes, save as cancelled", command) << command << int(QMessageBox::Yes) << false << true;
        QTest::addRow("%s, Yes, saved", command) << command << int(QMessageBox::Yes) << true << false;
    }
}

void TScratchPadTest::saveQuery()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, saveAsGiven);
    QFETCH(bool, textKept);

    const QString first = m_dir.filePath(QStringLiteral("first.txt"));
    const QString second = m_dir.filePath(QStringLiteral("second.pro"));
    const QString saved = m_dir.filePath(QStringLiteral("saved-%1.txt").arg(QTest::currentDataTag()));
    WriteFile(second, "send *E2P0800 00\r\n");

    AnsweredPad pad;
    pad.show();
    Type(pad, QStringLiteral("first text"));
    QVERIFY(pad.Modified());
    pad.saveAnswer = QMessageBox::StandardButton(answer);
    if (saveAsGiven)
        pad.saveAnswers << saved;
    pad.openAnswers << second;

    if (command == QLatin1String("new"))
        pad.FileNewClick();
    else if (command == QLatin1String("open"))
        pad.FileOpenClick();
    else
        pad.FileExitClick();

    QCOMPARE(pad.saveQuestions, 1);
    QCOMPARE(pad.saveDialogs, answer == QMessageBox::Yes ? 1 : 0);
    if (saveAsGiven)
        QCOMPARE(ReadAll(saved), QByteArray("first text\n"));
    if (textKept) {
        QCOMPARE(pad.Memo()->toPlainText(), QStringLiteral("first text"));
        QVERIFY(pad.Modified());
        QCOMPARE(pad.windowTitle(), QStringLiteral("Tools Editor"));
        QCOMPARE(pad.openDialogs, 0);
        QVERIFY(pad.isVisible());
        return;
    }
    if (command == QLatin1String("open")) {
        QCOMPARE(pad.Memo()->toPlainText(), QStringLiteral("send *E2P0800 00"));
        QCOMPARE(pad.windowTitle(), QStringLiteral("Tools Editor  -  ") + QDir::toNativeSeparators(second));
        QCOMPARE(pad.SaveFileName(), second);
    } else {
        QVERIFY(pad.Memo()->toPlainText().isEmpty());
        QVERIFY(pad.SaveFileName().isEmpty());
    }
    QVERIFY(!pad.Modified());
    QCOMPARE(pad.isVisible(), command != QLatin1String("exit"));
}

void TScratchPadTest::saveOfNewTextBecomesSaveAs()
{
    const QString path = m_dir.filePath(QStringLiteral("new.txt"));
    AnsweredPad pad;
    Type(pad, QStringLiteral("line 1\nline 2"));
    pad.saveAnswers << path;
    QVERIFY(pad.FileSaveClick());
    QCOMPARE(pad.saveDialogs, 1);
    QCOMPARE(ReadAll(path), QByteArray("line 1\nline 2\n"));
    QCOMPARE(pad.windowTitle(), QStringLiteral("Tools Editor  -  ") + QDir::toNativeSeparators(path));
    QVERIFY(!pad.Modified());

    Type(pad, QStringLiteral("\nline 3"));
    QVERIFY(pad.FileSaveClick()); // now it has a name: no dialog
    QCOMPARE(pad.saveDialogs, 1);
    QCOMPARE(ReadAll(path), QByteArray("line 1\nline 2\nline 3\n"));

    pad.FileNewClick(); // New forgets where to save
    QVERIFY(pad.SaveFileName().isEmpty());
    Type(pad, QStringLiteral("other"));
    QVERIFY(!pad.FileSaveClick()); // the dialog is cancelled
    QCOMPARE(pad.saveDialogs, 2);
    QVERIFY(pad.Modified());
}

void TScratchPadTest::saveOnOpenedFileWritesBack()
{
    const QString path = m_dir.filePath(QStringLiteral("profile.pro"));
    const QByteArray original = "; Kestralin profile\r\nsend *E2P1F00 01\r\n\xe9t\xe9\r\n";
    WriteFile(path, original);
    AnsweredPad pad;
    pad.openAnswers << path;
    pad.FileOpenClick();
    QVERIFY(pad.stops.isEmpty());
    QCOMPARE(pad.OpenFileName(), path);
    QCOMPARE(pad.Memo()->toPlainText(), QStringLiteral("; Kestralin profile\nsend *E2P1F00 01\n\u00e9t\u00e9"));
    QVERIFY(!pad.Modified());
    QVERIFY(pad.FileSaveClick());
    QCOMPARE(pad.saveDialogs, 0);
    QCOMPARE(ReadAll(path), original); // line ends and single-byte text as they were

    Type(pad, QStringLiteral("x"));
    QVERIFY(pad.FileSaveClick());
    QCOMPARE(ReadAll(path), QByteArray("; Kestralin profile\r\nsend *E2P1F00 01\r\n\xe9t\xe9x\r\n"));
}

void TScratchPadTest::failedLoadKeepsTextAndCaption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // the editor's line; the second names the file and why
    QTest::addColumn<QString>("reason");  // empty: whatever the system says
    const QString cannot = QStringLiteral("Unable to edit the file");
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << cannot << QStringLiteral("No such file or directory");
    QTest::newRow("a folder") << QStringLiteral(".") << cannot << QString();
    QTest::newRow("too long") << QStringLiteral("big.log") << QStringLiteral("Unable to edit: the file is too long")
                              << QStringLiteral("it is larger than 16 MB");
    QTest::newRow("a named pipe") << QStringLiteral("pipe") << cannot << QStringLiteral("it is not a regular file");
    QTest::newRow("permission denied") << QStringLiteral("locked.txt") << cannot << QStringLiteral("Permission denied");
}

void TScratchPadTest::failedLoadKeepsTextAndCaption()
{
#ifdef _WIN32
    QSKIP("POSIX only: an unreadable file by its mode bits and a FIFO, which Windows lacks");
#else
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    if (name == QLatin1String("locked.txt")) {
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its permissions");
        WriteFile(m_dir.filePath(name), "locked\n");
        QVERIFY(QFile::setPermissions(m_dir.filePath(name), QFileDevice::WriteOwner));
    }
    const QString big = m_dir.filePath(QStringLiteral("big.log"));
    if (!QFile::exists(big)) {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(TScratchPad::MaxFileBytes + 1));
    }
    const QString kept = m_dir.filePath(QStringLiteral("kept.txt"));
    WriteFile(kept, "kept\n");
    // A pipe nobody writes to would hold the window for good; this writer
    // only answers a reader that opened it, so a fault shows as a failure.
    const QByteArray pipe = QFile::encodeName(m_dir.filePath(QStringLiteral("pipe")));
    if (name == QLatin1String("pipe") && !QFile::exists(QString::fromLocal8Bit(pipe)))
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop && name == QLatin1String("pipe")) {
            const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                (void)!::write(fd, "x\n", 2);
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto joinWriter = qScopeGuard([&] {
        stop = true;
        writer.join();
    });

    AnsweredPad pad;
    pad.openAnswers << kept << m_dir.filePath(name);
    pad.FileOpenClick();
    const QString caption = pad.windowTitle();
    pad.FileOpenClick();
    QCOMPARE(pad.stops.size(), 1);
    // The editor's message first, then the file and the reason.
    const QStringList said = pad.stops.first().split(QLatin1Char('\n'));
    QCOMPARE(said.size(), 2);
    QCOMPARE(said[0], message);
    const QString prefix = QDir::toNativeSeparators(m_dir.filePath(name)) + QStringLiteral(": ");
    QVERIFY2(said[1].startsWith(prefix) && said[1].size() > prefix.size(), qPrintable(said[1]));
    if (!reason.isEmpty())
        QCOMPARE(said[1], prefix + reason);
    else
        QVERIFY2(!said[1].contains(QLatin1String("too long")) && !said[1].contains(QLatin1String("larger")),
                 qPrintable(said[1]));
    QCOMPARE(pad.Memo()->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(pad.windowTitle(), caption);
    QCOMPARE(pad.SaveFileName(), kept);
#endif
}

void TScratchPadTest::failedSaveSaysWhy()
{
    const QString path = m_dir.filePath(QStringLiteral("no-such-folder/x.txt"));
    AnsweredPad pad;
    Type(pad, QStringLiteral("text"));
    pad.saveAnswers << path;
    pad.saveAnswer = QMessageBox::Yes;
    pad.FileNewClick(); // Yes, then the save fails: New stops
    QCOMPARE(pad.stops.size(), 1);
    QVERIFY2(pad.stops.first().startsWith(QStringLiteral("Unable to save ") + QDir::toNativeSeparators(path) + ": "),
             qPrintable(pad.stops.first()));
    QCOMPARE(pad.Memo()->toPlainText(), QStringLiteral("text"));
    QVERIFY(pad.Modified());
    QCOMPARE(pad.windowTitle(), QStringLiteral("Tools Editor"));
    QVERIFY(!QFile::exists(path));
}

// A named pipe as the save target is refused at once: renaming the text over
// it would replace the pipe, and writing into it would wait for a reader.
void TScratchPadTest::saveRefusesAPipe()
{
#ifdef _WIN32
    QSKIP("POSIX only: Windows has no FIFOs (named pipes there are not files in a folder)");
#else
    const QString path = m_dir.filePath(QStringLiteral("save-pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    AnsweredPad pad;
    Type(pad, QStringLiteral("text"));
    pad.saveAnswers << path;
    pad.saveAnswer = QMessageBox::Yes;
    pad.FileNewClick(); // Yes, then the save is refused: New stops
    QCOMPARE(pad.stops.size(), 1);
    QCOMPARE(pad.stops.first(), QStringLiteral("Unable to save ") + QDir::toNativeSeparators(path)
                                    + QStringLiteral(": it is not a regular file"));
    QVERIFY(pad.Modified());
    QVERIFY(!QFileInfo(path).isFile());
#endif
}

// The real Open and Save As dialogs: their model must not read a file to
// show its type, or typing "/proc/" would hang on /proc/kmsg.
void TScratchPadTest::fileDialogsNeverReadFiles()
{
    if (!CanWatchFileOpens)
        QSKIP("POSIX only: the opens of a file are seen through inotify, which Windows lacks");
    TScratchPad pad;
    pad.show();
    QStringList seen;
    auto inspect = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen << dialog->windowTitle();
        QVERIFY(dialog->iconProvider());
        QVERIFY(!ProviderOpensFiles(*dialog->iconProvider(), m_dir.path()));
        dialog->reject();
    };
    QTimer::singleShot(0, &pad, inspect);
    pad.FileOpenClick();
    QTimer::singleShot(0, &pad, inspect);
    QVERIFY(!pad.FileSaveAsClick());
    QCOMPARE(seen, (QStringList{QStringLiteral("Open"), QStringLiteral("Save as...")}));
}

// "Text not found" shows its whole caption and comes over the find dialog,
// which is in front of the editor again once the box is closed.
void TScratchPadTest::textNotFoundKeepsTheFindDialogInFront()
{
    TScratchPad pad;
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    pad.Memo()->setPlainText(QStringLiteral("nothing to see"));
    pad.SpeedSearchBtnClick();
    QVERIFY(QTest::qWaitForWindowExposed(pad.FindDlg()));
    pad.FindDlg()->findChild<QLineEdit*>()->setText(QStringLiteral("absent"));
    bool seen = false;
    QTimer::singleShot(0, &pad, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = true;
        QCOMPARE(box->text(), QStringLiteral("Text not found"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Tools Editor"));
        QCOMPARE(box->parentWidget(), static_cast<QWidget*>(pad.FindDlg()));
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        QVERIFY(box->width() > title.horizontalAdvance(box->windowTitle()) + 100);
        box->accept();
    });
    pad.FindDlgFind();
    QVERIFY(seen);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(pad.FindDlg()));
}

void TScratchPadTest::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QList<int>>("starts");

    const QString text = QStringLiteral("alpha beta Alpha\nALPHA alphabet");
    QTest::newRow("any case") << text << "alpha" << false << false << QList<int>{0, 11, 17, 23};
    QTest::newRow("match case") << text << "alpha" << true << false << QList<int>{0, 23};
    QTest::newRow("match case, other case only") << text << "ALPHa" << true << false << QList<int>{};
    QTest::newRow("whole word") << text << "alpha" << false << true << QList<int>{0, 11, 17};
    QTest::newRow("not there") << text << "gamma" << false << false << QList<int>{};
}

void TScratchPadTest::find()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(QList<int>, starts);

    AnsweredPad pad;
    pad.show();
    pad.Memo()->setPlainText(text);
    pad.SpeedSearchBtnClick();
    QVERIFY(pad.FindDlg()->isVisible());
    pad.FindDlg()->SetFindText(what);
    pad.FindDlg()->SetMatchCase(matchCase);
    pad.FindDlg()->SetWholeWord(wholeWord);

    for (const int start : starts) {
        pad.FindDlgFind();
        QVERIFY(pad.stops.isEmpty());
        const QTextCursor selection = pad.Memo()->textCursor();
        QCOMPARE(selection.selectionStart(), start);
        QCOMPARE(selection.selectedText().size(), what.size());
        QVERIFY(pad.FindDlg()->isVisible()); // the dialog stays open
    }
    pad.FindDlgFind();
    QCOMPARE(pad.stops, QStringList{QStringLiteral("Text not found")});
    QVERIFY(!pad.Memo()->textCursor().hasSelection());
}

void TScratchPadTest::printPageBreak()
{
    AnsweredPad pad;
    const QString opened = m_dir.filePath(QStringLiteral("print.txt"));
    WriteFile(opened, "x\n");
    pad.openAnswers << opened;
    pad.FileOpenClick();
    pad.Memo()->clear();

    pad.pdfPath = m_dir.filePath(QStringLiteral("empty.pdf"));
    pad.FilePrintClick();
    QCOMPARE(PdfPages(pad.pdfPath), 1); // an empty text: header and footer on one page
    QCOMPARE(pad.Printer().docName(), QStringLiteral("Tools Editor - ") + opened);
    const int n = pad.metrics.linesPerPage;
    QVERIFY(n > 10);
    // h from 8 points at the printer's resolution, 1.4 times, truncated.
    QCOMPARE(pad.metrics.lineHeight, int(((8 * pad.Printer().resolution() + 36) / 72) * 1.4));

    const auto linesText = [](int count) {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << QStringLiteral("line %1").arg(i);
        return lines.join(QLatin1Char('\n'));
    };
    const struct {
        int lines;
        int pages;
    } cases[] = {{n - 4, 1}, {n - 3, 2}, {n - 4 + n - 3, 2}, {n - 4 + n - 3 + 1, 3}};
    for (const auto& c : cases) {
        pad.Memo()->setPlainText(linesText(c.lines));
        pad.pdfPath = m_dir.filePath(QStringLiteral("lines-%1.pdf").arg(c.lines));
        pad.FilePrintClick();
        QCOMPARE(PdfPages(pad.pdfPath), c.pages);
    }
}

void TScratchPadTest::printCancelled()
{
    AnsweredPad pad;
    pad.Memo()->setPlainText(QStringLiteral("text"));
    pad.FilePrintClick();
    QCOMPARE(pad.printDialogs, 1);
    QVERIFY(pad.stops.isEmpty());
}

void TScratchPadTest::ctrlIPrints()
{
    AnsweredPad pad;
    pad.show();
    pad.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&pad));
    pad.Memo()->setFocus();
    QTest::keyClick(pad.Memo(), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(pad.printDialogs, 1);
    QTest::keyClick(pad.Memo(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(pad.printDialogs, 1);
}

void TScratchPadTest::dialogsStartBesideTheFile_elseWhereTheLastOneWas()
{
    Settings::Open()->remove(QStringLiteral("Folders"));
    QTemporaryDir logs;
    const QString path = logs.filePath(QStringLiteral("a.log"));
    WriteFile(path, "line\n");
    {
        AnsweredPad pad;
        QCOMPARE(pad.DialogStartFolder(), QDir::currentPath());
        pad.openAnswers << path;
        pad.FileOpenClick();
        QCOMPARE(pad.DialogStartFolder(), logs.path());
        pad.FileNewClick(); // no file any more: the folder last used
        QCOMPARE(pad.DialogStartFolder(), logs.path());
    }
    AnsweredPad next; // a later start remembers it too
    QCOMPARE(next.DialogStartFolder(), logs.path());
    Settings::Open()->remove(QStringLiteral("Folders"));
}

void TScratchPadTest::closeAndReopenKeepsTextAndCaption_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("the title-bar button") << false;
    QTest::newRow("Escape in the text") << true;
}

void TScratchPadTest::closeAndReopenKeepsTextAndCaption()
{
    QFETCH(bool, escape);
    const QString path = m_dir.filePath(QStringLiteral("keep.log"));
    WriteFile(path, "log line\n");
    AnsweredPad pad;
    pad.show();
    pad.openAnswers << path;
    pad.FileOpenClick();
    Type(pad, QStringLiteral(" touched"));
    pad.SpeedSearchBtnClick();
    QVERIFY(pad.FindDlg()->isVisible());

    if (escape) {
        pad.activateWindow();
        QTest::keyClick(pad.Memo(), Qt::Key_Escape);
    } else {
        QVERIFY(pad.close()); // the title-bar button
    }
    QVERIFY(!pad.isVisible());
    QVERIFY(!pad.FindDlg()->isVisible()); // the find dialog goes with the window
    QCOMPARE(pad.saveQuestions, 0);

    pad.show();
    QCOMPARE(pad.Memo()->toPlainText(), QStringLiteral("log line touched"));
    QCOMPARE(pad.windowTitle(), QStringLiteral("Tools Editor  -  ") + QDir::toNativeSeparators(path));
    QVERIFY(pad.Modified());
    QCOMPARE(pad.SaveFileName(), path);
    pad.SpeedSearchBtnClick(); // searching works again
    pad.FindDlg()->SetFindText(QStringLiteral("touched"));
    pad.Memo()->moveCursor(QTextCursor::Start);
    pad.FindDlgFind();
    QCOMPARE(pad.Memo()->textCursor().selectedText(), QStringLiteral("touched"));
}

void TScratchPadTest::exitEmptiesEverything()
{
    const QString path = m_dir.filePath(QStringLiteral("exit.txt"));
    WriteFile(path, "text\n");
    AnsweredPad pad;
    pad.show();
    pad.openAnswers << path;
    pad.FileOpenClick();
    pad.FileExitClick();
    QCOMPARE(pad.saveQuestions, 0); // not modified: nothing to ask
    QVERIFY(!pad.isVisible());
    QVERIFY(pad.Memo()->toPlainText().isEmpty());
    QVERIFY(pad.OpenFileName().isEmpty() && pad.SaveFileName().isEmpty());
    QCOMPARE(pad.windowTitle(), QStringLiteral("Tools Editor"));
}

QTEST_MAIN(TScratchPadTest)
#include "tscratchpad_test.moc"
