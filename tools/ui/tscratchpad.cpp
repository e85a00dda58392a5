// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/tscratchpad.h"

#include "tools/ui/file_dialogs.h"
#include "tools/ui/scratch_find_dialog.h"

#include "base/regular_file.h"
#include "base/whole_file.h"

#include <QAction>
#include <QSpacerItem>
#include <QApplication>
#include <QGridLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double LineSpacing = 1.4;
constexpr int HeaderRow = 4; // the body starts below rows 0..4

QFont MemoFont()
{
    QFont font(QStringLiteral("Courier New"), 8);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// A small printer for the tool bar where the icon theme has none.
QIcon PrinterGlyph()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10)); // paper going in
    p.setBrush(QColor(0x90, 0x90, 0x98));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 20, 16, 9)); // paper coming out
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    p.drawLine(QPointF(11, 24), QPointF(21, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0xC0, 0x20));
    p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
    p.end();
    return QIcon(pixmap);
}

QString FileFilter()
{
    return QStringLiteral("PRO files (*.pro);;LOG files (*.log);;generic text files (*.txt);;All (*)");
}

} // namespace

TScratchPad::TScratchPad(QWidget* parent)
    : QDialog(parent),
      m_memo(new QPlainTextEdit(this)),
      m_speedBar(new QToolBar(this)),
      m_statusBar(new QStatusBar(this)),
      m_findDlg(new ScratchFindDialog(this)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ScratchPad"));
    setWindowTitle(QLatin1String(Caption));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(614, 229);

    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setAccessibleName(QStringLiteral("Text"));
    m_memo->setFont(MemoFont());
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setTabChangesFocus(false);
    QPalette palette = m_memo->palette();
    palette.setColor(QPalette::Base, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::Text, QColor(0xFF, 0xFF, 0x00));
    m_memo->setPalette(palette);

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(tr("&File"));
    QAction* fileNew = file->addAction(tr("&New"), this, &TScratchPad::FileNewClick);
    fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction* fileOpen = file->addAction(tr("&Open"), this, &TScratchPad::FileOpenClick);
    fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addSeparator();
    QAction* fileSave = file->addAction(tr("&Save"), this, &TScratchPad::FileSaveClick);
    fileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addAction(tr("Save &as..."), this, &TScratchPad::FileSaveAsClick);
    file->addSeparator();
    QAction* filePrint = file->addAction(tr("&Print"), this, &TScratchPad::FilePrintClick);
    filePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    filePrint->setObjectName(QStringLiteral("FilePrint"));
    file->addAction(tr("P&rinter setup..."), this, &TScratchPad::FilePrintSetupClick);
    file->addSeparator();
    file->addAction(tr("E&xit"), this, &TScratchPad::FileExitClick);

    QMenu* edit = menuBar->addMenu(tr("&Edit"));
    edit->addAction(tr("&Undo"), this, &TScratchPad::EditUndoClick)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    edit->addAction(tr("&Select all"), this, &TScratchPad::EditSelectAllClick)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    edit->addSeparator();
    edit->addAction(tr("Cu&t"), this, &TScratchPad::EditCutClick)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    edit->addAction(tr("&Copy"), this, &TScratchPad::EditCopyClick)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    edit->addAction(tr("&Paste"), this, &TScratchPad::EditPasteClick)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    edit->addSeparator();
    edit->addAction(tr("&Search..."), this, &TScratchPad::SpeedSearchBtnClick);

    m_speedBar->setObjectName(QStringLiteral("SpeedBar"));
    const auto button = [this](const QIcon& icon, const QString& hint, const QString& name, auto slot) {
        QAction* action = m_speedBar->addAction(icon, hint, this, slot);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        action->setObjectName(name);
    };
    const auto themed = [this](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(name), style()->standardIcon(fallback));
    };
    button(themed("application-exit", QStyle::SP_DialogCloseButton), tr("Exit editor"), QStringLiteral("SpeedExitBtn"),
           &TScratchPad::FileExitClick);
    button(themed("document-new", QStyle::SP_FileIcon), tr("New file"), QStringLiteral("SpeedNewBtn"),
           &TScratchPad::FileNewClick);
    button(themed("document-open", QStyle::SP_DialogOpenButton), tr("Open a file"), QStringLiteral("SpeedOpenBtn"),
           &TScratchPad::FileOpenClick);
    button(themed("document-save", QStyle::SP_DialogSaveButton), tr("Save to file"), QStringLiteral("SpeedSaveBtn"),
           &TScratchPad::FileSaveClick);
    button(themed("edit-find", QStyle::SP_FileDialogContentsView), tr("Search"), QStringLiteral("SpeedSearchBtn"),
           &TScratchPad::SpeedSearchBtnClick);
    button(QIcon::fromTheme(QStringLiteral("document-print"), PrinterGlyph()), tr("Print"),
           QStringLiteral("SpeedPrintBtn"), &TScratchPad::FilePrintClick);

    m_statusBar->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_speedBar);
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_statusBar);

    m_findDlg->setObjectName(QStringLiteral("FindDlg"));
    connect(m_findDlg, &ScratchFindDialog::Find, this, &TScratchPad::FindDlgFind);
}

TScratchPad::~TScratchPad() = default;

QString TScratchPad::DialogStartFolder() const
{
    return StartFolder(FileKind::Text, m_saveFileName);
}

bool TScratchPad::Modified() const
{
    return m_memo->document()->isModified();
}

// ---- answers of the user --------------------------------------------------

QMessageBox::StandardButton TScratchPad::AskSaveChanges()
{
    return QMessageBox::warning(this, QLatin1String(Caption),
                                tr("The current file has been modified. Save changes?"),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

QString TScratchPad::AskOpenFileName()
{
    QFileDialog dialog(this, tr("Open"));
    SetUpFileDialog(dialog);
    dialog.setNameFilters(FileFilter().split(QStringLiteral(";;")));
    dialog.setDirectory(DialogStartFolder());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

QString TScratchPad::AskSaveFileName()
{
    QFileDialog dialog(this, tr("Save as..."));
    SetUpFileDialog(dialog);
    dialog.setDirectory(DialogStartFolder());
    if (!m_saveFileName.isEmpty())
        dialog.selectFile(m_saveFileName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

bool TScratchPad::AskPrint(QPrinter& printer)
{
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
}

void TScratchPad::AskPrinterSetup(QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, this);
    dialog.exec();
}

void TScratchPad::ShowStop(const QString& text)
{
    // Over the find dialog when it asked, so that it stays in front of the
    // editor afterwards.
    QWidget* owner = m_findDlg->isVisible() ? static_cast<QWidget*>(m_findDlg) : this;
    QMessageBox box(QMessageBox::Critical, QLatin1String(Caption), text, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("StopBox"));
    WidenForCaption(box);
    box.exec();
    if (owner == m_findDlg && m_findDlg->isVisible()) {
        m_findDlg->raise();
        m_findDlg->activateWindow();
    }
}

// A short text makes a narrow box whose title bar cuts its caption
// ("Too...tor"): the box is made as wide as its caption needs.
void TScratchPad::WidenForCaption(QMessageBox& box)
{
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle());
    // Room for the window's icon and its three title bar buttons.
    const int wanted = captionWidth + 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 24;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// ---- file commands --------------------------------------------------------

bool TScratchPad::SaveQuery()
{
    if (!Modified())
        return true;
    switch (AskSaveChanges()) {
    case QMessageBox::Yes:
        // A save that is cancelled or fails keeps the text: nothing is lost.
        return FileSaveClick();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TScratchPad::SetCaptionFor(const QString& path)
{
    setWindowTitle(QStringLiteral("%1  -  %2").arg(QLatin1String(Caption), QDir::toNativeSeparators(path)));
}

void TScratchPad::FileNewClick()
{
    if (!SaveQuery())
        return;
    m_memo->clear();
    m_memo->document()->setModified(false);
    m_saveFileName.clear();
    m_crlf = false;
    m_utf8 = false;
    setWindowTitle(QLatin1String(Caption)); // the text no longer belongs to a file
}

bool TScratchPad::LoadFile(const QString& path, LoadFailure& failure)
{
    // A named pipe or a device would hold the window until someone writes.
    if (const auto problem = NotRegularFileReason(path)) {
        failure.reason = *problem;
        return false;
    }
    QFile file(path);
    const QString tooLarge = tr("it is larger than %1 MB").arg(MaxFileBytes / (1024 * 1024));
    if (!file.open(QIODevice::ReadOnly)) {
        failure.reason = file.errorString();
        return false;
    }
    if (file.size() > MaxFileBytes) {
        failure.reason = tooLarge;
        failure.tooLong = true;
        return false;
    }
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        failure.reason = file.errorString();
        return false;
    }
    if (bytes.size() > MaxFileBytes) {
        failure.reason = tooLarge;
        failure.tooLong = true;
        return false;
    }

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    m_utf8 = !utf8.hasError();
    if (!m_utf8)
        text = QString::fromLatin1(bytes); // every byte shows as itself
    m_crlf = bytes.contains("\r\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The lines of the file: a last line end does not start one more line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    m_memo->setPlainText(text);
    return true;
}

void TScratchPad::FileOpenClick()
{
    if (!SaveQuery())
        return;
    m_openFileName.clear();
    const QString path = AskOpenFileName();
    if (path.isEmpty())
        return;
    RememberFolder(FileKind::Text, path);
    // The old text stays until the new one has been read whole.
    LoadFailure failure;
    if (!LoadFile(path, failure)) {
        // The editor's own message, then which file and the real reason: a
        // file that cannot be opened is not "too long".
        ShowStop((failure.tooLong ? tr("Unable to edit: the file is too long") : tr("Unable to edit the file"))
                 + QLatin1Char('\n') + tr("%1: %2").arg(QDir::toNativeSeparators(path), failure.reason));
        return;
    }
    m_openFileName = path;
    m_saveFileName = path;
    m_memo->document()->setModified(false);
    SetCaptionFor(path);
}

QStringList TScratchPad::TextLines() const
{
    const QString text = m_memo->toPlainText();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

bool TScratchPad::SaveText(const QString& path)
{
    const QString lineEnd = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString& line : TextLines())
        text += line + lineEnd;
    QByteArray bytes;
    bool latin1 = !m_utf8;
    if (latin1)
        for (const QChar c : text)
            if (c.unicode() > 0xFF) {
                latin1 = false;
                break;
            }
    bytes = latin1 ? text.toLatin1() : text.toUtf8();

    if (const std::optional<QString> reason = WriteWholeFile(path, bytes)) {
        ShowStop(tr("Unable to save %1: %2").arg(QDir::toNativeSeparators(path), *reason));
        return false;
    }
    m_utf8 = !latin1;
    return true;
}

bool TScratchPad::FileSaveClick()
{
    if (m_saveFileName.isEmpty())
        return FileSaveAsClick();
    if (!SaveText(m_saveFileName))
        return false;
    m_memo->document()->setModified(false);
    return true;
}

bool TScratchPad::FileSaveAsClick()
{
    const QString path = AskSaveFileName();
    if (path.isEmpty())
        return false;
    RememberFolder(FileKind::Text, path);
    if (!SaveText(path))
        return false;
    m_saveFileName = path;
    m_memo->document()->setModified(false);
    SetCaptionFor(path);
    return true;
}

void TScratchPad::FileExitClick()
{
    if (!SaveQuery())
        return;
    m_memo->clear();
    m_memo->document()->setModified(false);
    m_openFileName.clear();
    m_saveFileName.clear();
    m_crlf = false;
    m_utf8 = false;
    setWindowTitle(QLatin1String(Caption));
    close();
}

// ---- printing -------------------------------------------------------------

TScratchPad::PrintMetrics TScratchPad::MetricsFor(QPrinter& printer, const QFont& font)
{
    PrintMetrics metrics;
    const int dpi = printer.resolution();
    const int points = font.pointSize() > 0 ? font.pointSize() : 8;
    // The font height in printer pixels, rounded as a multiply-divide rounds.
    const int pixels = std::abs(int((qint64(points) * dpi + 36) / 72));
    metrics.lineHeight = std::max(1, int(pixels * LineSpacing));
    metrics.linesPerPage = printer.height() / metrics.lineHeight - 4;
    return metrics;
}

void TScratchPad::FilePrintClick()
{
    if (!AskPrint(*m_printer))
        return;
    m_printer->setDocName(QStringLiteral("%1 - %2").arg(QLatin1String(Caption), m_openFileName));
    PrintText(*m_printer);
}

void TScratchPad::PrintText(QPrinter& printer)
{
    const QFont font = m_memo->font();
    const PrintMetrics metrics = MetricsFor(printer, font);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowStop(tr("Unable to print: the printer could not be started"));
        return;
    }
    painter.setFont(font);
    PaintPages(painter, QSize(printer.width(), printer.height()), metrics, m_openFileName, TextLines(),
               [&printer] { printer.newPage(); });
    painter.end();
}

int TScratchPad::PaintPages(QPainter& painter, const QSize& pageSize, const PrintMetrics& metrics,
                            const QString& fileName, const QStringList& lines, const std::function<void()>& newPage)
{
    const int h = metrics.lineHeight;
    const int n = metrics.linesPerPage;
    const int width = pageSize.width();
    const int height = pageSize.height();
    int page = 1;
    const auto footer = [&] {
        const QRect band(2 * h, height - 2 * h, width - 2 * h, h);
        painter.setPen(Qt::black);
        painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Page %1").arg(page));
        painter.drawLine(2 * h, band.top() - 2, width, band.top() - 2);
    };

    const QRect header(2 * h, h, width - 2 * h, h);
    painter.setPen(Qt::black);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Tools Editor: %1").arg(fileName));
    painter.setPen(QPen(Qt::blue, 1));
    painter.drawRect(header);

    // Printed in black: the edit control's yellow is for its navy background.
    painter.setPen(Qt::black);
    int row = HeaderRow;
    for (const QString& line : lines) {
        if (row >= n) {
            footer();
            newPage();
            ++page;
            painter.setPen(Qt::black);
            row = HeaderRow;
        } else {
            ++row;
        }
        painter.drawText(QRect(2 * h, row * h, width - 2 * h, h),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, line);
    }
    footer();
    return page;
}

void TScratchPad::FilePrintSetupClick()
{
    AskPrinterSetup(*m_printer);
}

// ---- edit commands --------------------------------------------------------

void TScratchPad::EditUndoClick()
{
    m_memo->undo();
}

void TScratchPad::EditSelectAllClick()
{
    m_memo->selectAll();
}

void TScratchPad::EditCutClick()
{
    m_memo->cut();
}

void TScratchPad::EditCopyClick()
{
    m_memo->copy();
}

void TScratchPad::EditPasteClick()
{
    m_memo->paste();
}

void TScratchPad::SpeedSearchBtnClick()
{
    m_findDlg->show();
    m_findDlg->raise();
    m_findDlg->activateWindow();
}

void TScratchPad::FindDlgFind()
{
    QTextDocument::FindFlags flags;
    if (m_findDlg->WholeWord())
        flags |= QTextDocument::FindWholeWords;
    if (m_findDlg->MatchCase())
        flags |= QTextDocument::FindCaseSensitively;

    // Go on after the last match.
    QTextCursor caret = m_memo->textCursor();
    if (caret.hasSelection()) {
        caret.setPosition(caret.selectionEnd());
        m_memo->setTextCursor(caret);
    }
    const QString what = m_findDlg->FindText();
    if (what.isEmpty())
        return;
    const QTextCursor found = m_memo->document()->find(what, caret, flags);
    if (found.isNull()) {
        ShowStop(tr("Text not found"));
        return;
    }
    m_memo->setTextCursor(found);
    m_memo->ensureCursorVisible();
    m_memo->setFocus();
}

// ---- window ---------------------------------------------------------------

void TScratchPad::closeEvent(QCloseEvent* event)
{
    m_findDlg->close();
    QDialog::closeEvent(event);
}

void TScratchPad::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves the editor as its title-bar button does: the text, the
    // file names and the modified flag stay for the next opening.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
