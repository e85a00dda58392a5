// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the main window: its controls, enable states, file commands,
// the unsaved-changes prompt, exit and the log file. No equipment is present
// (the test helper maps no serial port at all).

#include "app/ui/image_list.h"
#include "app/ui/mainform_fixture.h"
#include "app/ui/tmainform.h"
#include "tests/file_open_watch.h"
#include "app/workbench.h"
#include "base/program_info.h"
#include "profile/tprofile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString Prompt = QStringLiteral("The current file has been modified. Save changes?");

void WriteLines(const QString& path, const QList<QByteArray>& lines)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QByteArray& line : lines)
        file.write(line + "\r\n");
}

QByteArray DefaultConfigLine()
{
    TProfile profile(nullptr);
    profile.SetDefaults();
    return profile.EncodeConfigLine();
}

QByteArray DefaultPointLine(int k)
{
    TProfile profile(nullptr);
    profile.SetDefaults();
    return profile.EncodePointLine(k);
}

QByteArray DefaultMessageLine(int i)
{
    TProfile profile(nullptr);
    profile.SetDefaults();
    return profile.EncodeMessageLine(i);
}

QString ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool Enabled(const TMainForm& form, Command command)
{
    return form.Action(command)->isEnabled();
}

} // namespace

class TMainFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void actions_data();
    void actions();
    void fileCommandsHaveShortcuts();
    void menusAndToolBar();
    void windowLogPaneAndStatusBar();
    void logPaneFollowsNewLines();
    void windowComesBackWhereItWasLeft();
    void startLinesAndEnableStates();

    void newEnablesEditingAndSaving();
    void openPartialFile_data();
    void openPartialFile();
    void openLogsFirstLines_data();
    void openLogsFirstLines();
    void openUnreadableFileKeepsDocument();
    void openFileWithoutProfile_data();
    void openFileWithoutProfile();
    void receiveWithoutEquipment();

    void unsavedChangesPrompt_data();
    void unsavedChangesPrompt();
    void saveOfUntitledBecomesSaveAs();
    void failedSaveSaysWhyAndStaysModified();
    void exitWritesLogFile();

    void editorLaunchers_data();
    void editorLaunchers();
    void realPromptBox();
    void realFileDialogs();

private:
    QTemporaryDir m_dir;
};

void TMainFormTest::init()
{
    QFile::remove(QDir::current().absoluteFilePath(QStringLiteral("KESTRALIN.LOG")));
}

void TMainFormTest::actions_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("image");
    QTest::addColumn<bool>("enabledAtStart");

    auto row = [](Command c, const char* name, const char* category, const char* caption, const char* hint,
                  int image, bool enabled) {
        QTest::newRow(name) << int(c) << QString::fromLatin1(name) << QString::fromLatin1(category)
                            << QString::fromLatin1(caption) << QString::fromLatin1(hint) << image << enabled;
    };
    row(Command::FileNew, "FileNew", "File", "&New", "Create file", 1, true);
    row(Command::FileOpen, "FileOpen", "File", "&Open", "Open file", 2, true);
    row(Command::FileSave, "FileSave", "File", "&Save", "Save file", 3, false);
    row(Command::FileSaveAs, "FileSaveAs", "File", "Save &As", "Save file as", -1, false);
    row(Command::FileExit, "FileExit", "File", "E&xit", "Exit application", 0, true);
    row(Command::EditPoint, "EditPoint", "Edit", "&Point", "Edit detection points", 4, false);
    row(Command::EditConfig, "EditConfig", "Edit", "&Config", "Edit equipment configuration", 5, false);
    row(Command::EditMessage, "EditMessage", "Edit", "&Message", "Edit text messages", 6, false);
    row(Command::SendData, "SendData", "Tools", "&Send", "Send data to equipment", 9, false);
    row(Command::ReceiveData, "ReceiveData", "Tools", "&Receive", "Receive data from the equipment", 10, true);
    row(Command::ToolsEditor, "ToolsEditor", "Tools", "&Editor", "Text editor application", 7, true);
    row(Command::ToolsTerm, "ToolsTerm", "Tools", "&Terminal", "Terminal for remote control", 8, true);
    row(Command::ToolsMonitor, "ToolsMonitor", "Tools", "&Monitor", "Remote control", 12, false);
    row(Command::ToolsDetect, "ToolsDetect", "Tools", "&Detect", "Detect COM port", 13, true);
    row(Command::HelpAbout, "HelpAbout", "Help", "&About", "Show application info", 11, true);
}

void TMainFormTest::actions()
{
    QFETCH(int, command);
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(int, image);
    QFETCH(bool, enabledAtStart);

    TMainForm form;
    QAction* action = form.Action(Command(command));
    QVERIFY(action);
    QCOMPARE(action->objectName(), name);
    QCOMPARE(action->property("category").toString(), category);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->toolTip(), hint);
    QCOMPARE(action->property("imageIndex").toInt(), image);
    QCOMPARE(action->icon().isNull(), image < 0);
    if (image >= 0) {
        const QImage picture = action->icon().pixmap(QSize(16, 16)).toImage();
        QCOMPARE(picture.size(), QSize(16, 16));
        QVERIFY(picture != ImageListIcon(image == 0 ? 1 : 0).pixmap(QSize(16, 16)).toImage()); // its own picture
    }
    QCOMPARE(action->isEnabled(), enabledAtStart);
    QCOMPARE(form.findChild<QAction*>(name), action);
}

void TMainFormTest::fileCommandsHaveShortcuts()
{
    // Every file command can be reached from the keyboard, whatever key
    // theme the desktop has, and no two commands share a key.
    TMainForm form;
    QList<QKeySequence> seen;
    for (Command c : { Command::FileNew, Command::FileOpen, Command::FileSave, Command::FileSaveAs }) {
        const QList<QKeySequence> keys = form.Action(c)->shortcuts();
        QVERIFY2(!keys.isEmpty(), qPrintable(form.Action(c)->objectName()));
        for (const QKeySequence& key : keys) {
            QVERIFY2(!seen.contains(key), qPrintable(key.toString()));
            seen << key;
        }
    }
    QVERIFY(form.Action(Command::FileSaveAs)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
}

void TMainFormTest::menusAndToolBar()
{
    TMainForm form;
    auto names = [](const QList<QAction*>& actions) {
        QStringList out;
        for (QAction* a : actions)
            out << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() : a->objectName());
        return out;
    };
    const QList<QAction*> menus = form.menuBar()->actions();
    QCOMPARE(names(menus), QStringList({"&File", "&Edit", "&Tools", "&Help"}));
    QCOMPARE(names(menus[0]->menu()->actions()),
             QStringList({"FileNew", "FileOpen", "FileOpenBackup", "FileSave", "FileSaveAs", "-", "FileCompareFile", "-",
                          "FileExit"}));
    QCOMPARE(names(menus[1]->menu()->actions()),
             QStringList({"EditPoint", "EditConfig", "EditMessage", "-", "EditImportTransponders", "EditExportPoints"}));
    QCOMPARE(names(menus[2]->menu()->actions()),
             QStringList({"SendData", "ToolsSendSelected", "ReceiveData", "-", "ToolsVerifyAfterSending",
                          "ToolsBackupBeforeSending", "ToolsCompareEquipment", "-", "ToolsEditor", "ToolsTerm",
                          "ToolsMonitor", "-", "ToolsDetect", "ToolsFastDetection", "-", "ToolsFleet", "-",
                          "ToolsSerialTrace"}));
    QCOMPARE(names(menus[3]->menu()->actions()), QStringList({"HelpAbout"}));

    auto* toolBar = form.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QVERIFY(toolBar);
    QCOMPARE(names(toolBar->actions()),
             QStringList({"FileExit", "-", "FileNew", "FileOpen", "FileSave", "-", "EditPoint", "EditConfig",
                          "EditMessage", "-", "ToolsDetect", "SendData", "ReceiveData", "-", "ToolsEditor",
                          "ToolsTerm", "-", "HelpAbout"}));
    QCOMPARE(toolBar->height(), TMainForm::ToolBarHeight);
    QToolButton* detect = form.DetectButton();
    QVERIFY(detect);
    QCOMPARE(detect->objectName(), QStringLiteral("ToolButDetect"));
    QCOMPARE(detect->defaultAction(), form.Action(Command::ToolsDetect));

    // Detection's image switch reaches the button.
    form.SetDetectImage(DetectImage::Found);
    QCOMPARE(form.Action(Command::ToolsDetect)->property("imageIndex").toInt(), 14);
    QCOMPARE(detect->icon().cacheKey(), form.Action(Command::ToolsDetect)->icon().cacheKey());
}

void TMainFormTest::windowLogPaneAndStatusBar()
{
    // A first start: no place kept from an earlier run.
    Settings::Open()->remove(QStringLiteral("MainWindow"));
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kestralin"));
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(TMainForm::FirstLeft, TMainForm::FirstTop));
    QCOMPARE(form.frameGeometry().width(), TMainForm::FirstWidth);

    QPlainTextEdit* log = form.findChild<QPlainTextEdit*>(QStringLiteral("LogRichEdit"));
    QVERIFY(log);
    QCOMPARE(form.centralWidget(), log);
    QVERIFY(log->isReadOnly());
    QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(log->palette().color(QPalette::Text), QColor(0, 0, 128));
    QCOMPARE(log->palette().color(QPalette::Base), QColor(192, 192, 192));

    // An entry with a line break shows as two lines; nothing can be typed in.
    form.Log(QStringLiteral("first\nsecond"));
    QCOMPARE(LogLines(form).mid(3), QStringList({"first", "second"}));
    log->setFocus();
    QTest::keyClicks(log, "typed");
    QVERIFY(!log->toPlainText().contains(QLatin1String("typed")));

    // A selection up to the end keeps to what the user chose as lines come in.
    QTextCursor chosen = log->textCursor();
    chosen.movePosition(QTextCursor::End);
    chosen.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    log->setTextCursor(chosen);
    QCOMPARE(log->textCursor().selectedText(), QStringLiteral("second"));
    form.Log(QStringLiteral("third"));
    QCOMPARE(log->textCursor().selectedText(), QStringLiteral("second"));
    QCOMPARE(LogLines(form).last(), QStringLiteral("third"));

    QStatusBar* bar = form.findChild<QStatusBar*>(QStringLiteral("MainStatusBar"));
    QVERIFY(bar);
    for (int i = 0; i < 3; ++i) {
        auto* panel = bar->findChild<QLabel*>(QStringLiteral("MainStatusBarPanel%1").arg(i));
        QVERIFY(panel);
        QCOMPARE(panel->width(), TMainForm::PanelWidths[i]);
    }
    QCOMPARE(form.StatusPanelText(0), QString());
    QCOMPARE(form.StatusPanelText(1), QStringLiteral("Equipment?"));
    QCOMPARE(form.StatusPanelText(2), QStringLiteral("Port?"));
    // No port is mapped: the port panel says so and how to name one.
    QVERIFY(bar->findChild<QLabel*>(QStringLiteral("MainStatusBarPanel2"))->toolTip().contains(QLatin1String("KESTRALIN_PORTS")));
}

// The first start opens at 244, 339; later ones where the user left it.
void TMainFormTest::windowComesBackWhereItWasLeft()
{
    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    settings.remove(QStringLiteral("MainWindow"));
    // On the screen: a place off it comes back moved onto it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(area.left() + 60, area.top() + 80, std::min(700, area.width() - 120), std::min(400, area.height() - 160));
    {
        TMainForm first;
        QCOMPARE(first.pos(), QPoint(TMainForm::FirstLeft, TMainForm::FirstTop));
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        first.setGeometry(left);
        QCoreApplication::processEvents();
        QVERIFY(first.close());
    }
    {
        TMainForm again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.geometry(), left);
        again.close();
    }
    settings.remove(QStringLiteral("MainWindow"));
}

// New lines stay in view after the window was enlarged and shrunk again,
// until the user scrolls up or selects text; back at the end it follows.
void TMainFormTest::logPaneFollowsNewLines()
{
    TMainForm form;
    form.resize(700, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QPlainTextEdit* pane = form.LogPane();
    QScrollBar* scroll = pane->verticalScrollBar();
    auto addLines = [&form](int n) {
        for (int i = 0; i < n; ++i)
            form.Log(QStringLiteral("line %1").arg(i));
        QCoreApplication::processEvents();
    };
    addLines(25);            // more than the pane shows
    QVERIFY(scroll->maximum() > 0);
    form.resize(700, 900);   // every line fits
    QCoreApplication::processEvents();
    QCOMPARE(scroll->maximum(), 0);
    form.resize(700, 300);   // and no longer
    QCoreApplication::processEvents();
    addLines(40);
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());

    // The user scrolls up to read: the view stays there.
    scroll->triggerAction(QAbstractSlider::SliderPageStepSub);
    const int reading = scroll->value();
    QVERIFY(reading < scroll->maximum());
    addLines(5);
    QCOMPARE(scroll->value(), reading);
    // Back at the end, it follows again.
    scroll->triggerAction(QAbstractSlider::SliderToMaximum);
    addLines(5);
    QCOMPARE(scroll->value(), scroll->maximum());
}

void TMainFormTest::startLinesAndEnableStates()
{
    TMainForm form;
    const QStringList lines = LogLines(form);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("KESTRALIN - v4.00 - b000"));
    QCOMPARE(lines[1], QLatin1String(ProgramNotice));
    QVERIFY(lines[2].startsWith(QLatin1String("Started at ")));
    QCOMPARE(lines[2], QLatin1String("Started at ") + lines[2].mid(11));
    QVERIFY(lines[2].size() > 11);

    // The monitor stays disabled, unless it was asked for on the command line.
    QVERIFY(!Enabled(form, Command::ToolsMonitor));
    form.AllowMonitor(true);
    QVERIFY(Enabled(form, Command::ToolsMonitor));
    form.AllowMonitor(false);
    QVERIFY(!Enabled(form, Command::ToolsMonitor));
}

void TMainFormTest::newEnablesEditingAndSaving()
{
    TMainForm form;
    form.Action(Command::FileNew)->trigger();
    for (Command c : {Command::FileSave, Command::FileSaveAs, Command::EditPoint, Command::EditConfig,
                      Command::EditMessage, Command::SendData, Command::ReceiveData})
        QVERIFY2(Enabled(form, c), qPrintable(form.Action(c)->objectName()));
    QCOMPARE(form.StatusPanelText(0), QStringLiteral("Untitled.PRO"));
    QCOMPARE(LogLines(form).last(), QStringLiteral("new file Untitled.PRO"));
    QVERIFY(form.GetWorkbench().Modified());
}

void TMainFormTest::openPartialFile_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("config");
    QTest::addColumn<bool>("points");
    QTest::addColumn<bool>("messages");
    QTest::newRow("configuration only") << QList<QByteArray>{"# partial", DefaultConfigLine()} << true << false << false;
    QTest::newRow("points only") << QList<QByteArray>{DefaultPointLine(0), DefaultPointLine(1)} << false << true << false;
    QTest::newRow("messages and configuration")
        << QList<QByteArray>{DefaultMessageLine(1), DefaultConfigLine()} << true << false << true;
    QTest::newRow("comments only") << QList<QByteArray>{"# nothing here"} << false << false << false;
}

void TMainFormTest::openPartialFile()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, config);
    QFETCH(bool, points);
    QFETCH(bool, messages);
    const QString path = m_dir.filePath(QStringLiteral("partial.pro"));
    WriteLines(path, lines);

    TMainForm form;
    ScriptedDialogs dialogs(form);
    dialogs.File(path);
    const bool noData = !config && !points && !messages;
    if (noData)
        dialogs.Reply(MessageReply::Ok);
    form.Action(Command::FileOpen)->trigger();
    QCOMPARE(dialogs.Asked().size(), noData ? 2 : 1);
    QCOMPARE(dialogs.Asked()[0].kind, ScriptedDialogs::Request::OpenFile);
    QCOMPARE(dialogs.Asked()[0].caption, QStringLiteral("Open PRO file"));
    QCOMPARE(Enabled(form, Command::EditConfig), config);
    QCOMPARE(Enabled(form, Command::EditPoint), points);
    QCOMPARE(Enabled(form, Command::EditMessage), messages);
    QVERIFY(Enabled(form, Command::SendData));
    QVERIFY(Enabled(form, Command::FileSave));
    QVERIFY(Enabled(form, Command::FileSaveAs));
    QCOMPARE(form.StatusPanelText(0), path);
    QVERIFY(!form.GetWorkbench().Modified());
}

void TMainFormTest::openLogsFirstLines_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::newRow("one line") << 1;
    QTest::newRow("two lines") << 2;
    QTest::newRow("five lines") << 5;
}

void TMainFormTest::openLogsFirstLines()
{
    QFETCH(int, lineCount);
    QList<QByteArray> lines;
    for (int i = 0; i < lineCount; ++i)
        lines << QByteArray("# line ") + QByteArray::number(i + 1);
    const QString path = m_dir.filePath(QStringLiteral("short.pro"));
    WriteLines(path, lines);

    TMainForm form;
    ScriptedDialogs dialogs(form);
    dialogs.File(path);
    form.Action(Command::FileOpen)->trigger();
    QStringList expected{QStringLiteral("open file ") + path};
    for (int i = 0; i < qMin(lineCount, 3); ++i)
        expected << QString::fromLatin1(lines[i]);
    QCOMPARE(LogLines(form).mid(3), expected);
}

// A file that is no profile opens as the file rules say, but the user is
// told, and its bytes never reach the log raw.
void TMainFormTest::openFileWithoutProfile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("logged");  // after "open file ..."
    QTest::addColumn<bool>("warned");  // "holds no profile data"
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x1b[2J\x01\nsecond\x07\n")
                            << QStringList{QStringLiteral("\\x7FELF\\x02\\x01\\x1B[2J\\x01"), QStringLiteral("second\\x07")}
                            << true;
    QTest::newRow("an unrelated text") << QByteArray("hello\r\nworld\r\n")
                                       << QStringList{QStringLiteral("hello"), QStringLiteral("world")} << true;
    QTest::newRow("stops at a send without a command")
        << (DefaultConfigLine() + "\r\n# note\r\nsend\r\n" + DefaultPointLine(0) + "\r\n")
        << QStringList{QString::fromLatin1(DefaultConfigLine()), QStringLiteral("# note"), QStringLiteral("send"),
                       QStringLiteral("line 3: \"send\" without a command; the rest of the file was not read")}
        << false; // but its damaged line is (see openFileWithDamagedLines)
}

void TMainFormTest::openFileWithoutProfile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, logged);
    QFETCH(bool, warned);
    const QString path = m_dir.filePath(QStringLiteral("odd.pro"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    TMainForm form;
    ScriptedDialogs dialogs(form);
    dialogs.File(path).Reply(MessageReply::Ok);
    form.Action(Command::FileOpen)->trigger();
    QCOMPARE(LogLines(form).mid(4), logged);
    QCOMPARE(dialogs.Asked().size(), 2);
    if (!warned)
        QVERIFY(dialogs.Asked()[1].text.startsWith(QStringLiteral("Some data lines of odd.pro are damaged")));
    if (warned) {
        QCOMPARE(dialogs.Asked()[1].text, QDir::toNativeSeparators(path) + QStringLiteral(" holds no profile data"));
        QCOMPARE(dialogs.Asked()[1].caption, QStringLiteral("Warning"));
        QCOMPARE(dialogs.Asked()[1].icon, MessageIcon::Warning);
    }
    for (const QString& line : LogLines(form))
        for (QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 || c == u'\t', qPrintable(line));
}

void TMainFormTest::openUnreadableFileKeepsDocument()
{
    TMainForm form;
    ScriptedDialogs dialogs(form);
    form.Action(Command::FileNew)->trigger();
    const QString missing = m_dir.filePath(QStringLiteral("missing.pro"));
    dialogs.Reply(MessageReply::No).File(missing).Reply(MessageReply::Ok);
    form.Action(Command::FileOpen)->trigger();
    QCOMPARE(dialogs.Asked().size(), 3);
    const ScriptedDialogs::Request& error = dialogs.Asked()[2];
    QCOMPARE(error.kind, ScriptedDialogs::Request::Message);
    QCOMPARE(error.caption, QStringLiteral("Kestralin error"));
    QCOMPARE(error.icon, MessageIcon::Stop);
    QVERIFY2(error.text.contains(QDir::toNativeSeparators(missing)), qPrintable(error.text));
    QCOMPARE(form.StatusPanelText(0), QStringLiteral("Untitled.PRO"));
    QVERIFY(Enabled(form, Command::EditConfig));
}

void TMainFormTest::receiveWithoutEquipment()
{
    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    QSignalSpy finished(&form, &TMainForm::TransferFinished);
    form.Action(Command::FileNew)->trigger();
    dialogs.Reply(MessageReply::No);
    form.Action(Command::ReceiveData)->trigger();

    // While the scan runs, nothing that touches the port, the profile or the
    // file lines can start.
    QVERIFY(form.TransferRunning());
    for (Command c : {Command::FileNew, Command::FileOpen, Command::FileSave, Command::FileSaveAs,
                      Command::EditPoint, Command::EditConfig, Command::EditMessage, Command::SendData,
                      Command::ReceiveData, Command::ToolsDetect, Command::ToolsTerm, Command::ToolsEditor})
        QVERIFY2(!Enabled(form, c), qPrintable(form.Action(c)->objectName()));
    QVERIFY(Enabled(form, Command::FileExit));
    QVERIFY(Enabled(form, Command::HelpAbout));

    QVERIFY(finished.wait(20000));
    QVERIFY(!form.TransferRunning());
    const QStringList lines = LogLines(form);
    QVERIFY(lines.contains(QStringLiteral("Detecting equipment and COM port")));
    QCOMPARE(CountStartingWith(lines, QStringLiteral("COM")), 16);
    QVERIFY(lines.contains(QStringLiteral("COM16 not available")));
    QVERIFY(lines.contains(QStringLiteral("ERROR: unable to receive data. Check connection")));
    QVERIFY(lines.last().startsWith(QLatin1String("Tools: receive data exit at ")));

    // The document is gone; editing and sending with it.
    for (Command c : {Command::FileSave, Command::FileSaveAs, Command::EditPoint, Command::EditConfig,
                      Command::EditMessage, Command::SendData})
        QVERIFY2(!Enabled(form, c), qPrintable(form.Action(c)->objectName()));
    for (Command c : {Command::FileNew, Command::FileOpen, Command::ReceiveData, Command::ToolsDetect,
                      Command::ToolsEditor, Command::ToolsTerm})
        QVERIFY2(Enabled(form, c), qPrintable(form.Action(c)->objectName()));
    QCOMPARE(form.StatusPanelText(0), QString());
    QCOMPARE(form.StatusPanelText(1), QString());
    QCOMPARE(form.StatusPanelText(2), QString());
    QCOMPARE(dialogs.Unexpected(), 0);
}

void TMainFormTest::unsavedChangesPrompt_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");      // MessageReply to the prompt
    QTest::addColumn<bool>("saveChosen"); // for Yes: Save As gets a file (else it is cancelled)
    QTest::addColumn<bool>("goesOn");

    for (const char* command : {"New", "Open", "Receive", "Exit"}) {
        const QByteArray c(command);
        QTest::newRow(c + ", Yes and saved") << QString::fromLatin1(c) << int(MessageReply::Yes) << true << true;
        QTest::newRow(c + ", Yes and Save As cancelled") << QString::fromLatin1(c) << int(MessageReply::Yes) << false << false;
        QTest::newRow(c + ", No") << QString::fromLatin1(c) << int(MessageReply::No) << false << true;
        QTest::newRow(c + ", Cancel") << QString::fromLatin1(c) << int(MessageReply::Cancel) << false << false;
    }
}

void TMainFormTest::unsavedChangesPrompt()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, saveChosen);
    QFETCH(bool, goesOn);

    const QString savePath = m_dir.filePath(QStringLiteral("prompt-%1.pro").arg(QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '))));
    const QString openPath = m_dir.filePath(QStringLiteral("other.pro"));
    WriteLines(openPath, {"# another profile", DefaultConfigLine()});
    QFile::remove(savePath);

    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    QSignalSpy finished(&form, &TMainForm::TransferFinished);
    form.Action(Command::FileNew)->trigger(); // a new profile counts as unsaved
    const int linesBefore = int(LogLines(form).size());

    dialogs.Reply(MessageReply(answer));
    if (MessageReply(answer) == MessageReply::Yes)
        dialogs.File(saveChosen ? savePath : QString());
    if (command == QLatin1String("Open") && goesOn)
        dialogs.File(openPath);

    if (command == QLatin1String("New")) {
        form.Action(Command::FileNew)->trigger();
    } else if (command == QLatin1String("Open")) {
        form.Action(Command::FileOpen)->trigger();
    } else if (command == QLatin1String("Receive")) {
        form.Action(Command::ReceiveData)->trigger();
        QVERIFY(finished.wait(20000));
    } else {
        form.close();
    }

    // The prompt was asked as it should be.
    QVERIFY(!dialogs.Asked().isEmpty());
    const ScriptedDialogs::Request& prompt = dialogs.Asked()[0];
    QCOMPARE(prompt.kind, ScriptedDialogs::Request::Message);
    QCOMPARE(prompt.text, Prompt);
    QCOMPARE(prompt.caption, QStringLiteral("Kestralin Editor"));
    QCOMPARE(prompt.buttons, MessageButtons::YesNoCancel);
    QCOMPARE(prompt.icon, MessageIcon::Question);
    if (MessageReply(answer) == MessageReply::Yes) {
        // Save on "Untitled.PRO" is Save As, preset with that name.
        const ScriptedDialogs::Request& save = dialogs.Asked()[1];
        QCOMPARE(save.kind, ScriptedDialogs::Request::SaveFile);
        QCOMPARE(save.caption, QStringLiteral("Save As..."));
        QCOMPARE(save.presetName, QStringLiteral("Untitled.PRO"));
        QCOMPARE(QFile::exists(savePath), saveChosen);
    }
    QCOMPARE(dialogs.Unexpected(), 0);
    QCOMPARE(dialogs.Unused(), 0);

    const QStringList added = LogLines(form).mid(linesBefore);
    if (saveChosen)
        QVERIFY2(added.contains(QStringLiteral("file saved as ") + savePath), qPrintable(added.join('\n')));

    const QString logFile = QDir::current().absoluteFilePath(QStringLiteral("KESTRALIN.LOG"));
    if (command == QLatin1String("New")) {
        QCOMPARE(added.contains(QStringLiteral("new file Untitled.PRO")), goesOn);
    } else if (command == QLatin1String("Open")) {
        QCOMPARE(added.contains(QStringLiteral("open file ") + openPath), goesOn);
        QCOMPARE(form.StatusPanelText(0), goesOn ? openPath : saveChosen ? savePath : QStringLiteral("Untitled.PRO"));
    } else if (command == QLatin1String("Receive")) {
        QVERIFY(added.first().startsWith(QLatin1String("Tools: receive data started at ")));
        QVERIFY(added.last().startsWith(QLatin1String("Tools: receive data exit at ")));
        QCOMPARE(added.contains(QStringLiteral("ERROR: unable to receive data. Check connection")), goesOn);
        if (!goesOn)
            QVERIFY(Enabled(form, Command::EditConfig)); // the document stays
    } else {
        QCOMPARE(form.isVisible(), !goesOn);
        QCOMPARE(CountStartingWith(added, QStringLiteral("Ended at ")), goesOn ? 1 : 0);
        QCOMPARE(QFile::exists(logFile), goesOn);
    }
}

void TMainFormTest::saveOfUntitledBecomesSaveAs()
{
    TMainForm form;
    ScriptedDialogs dialogs(form);
    form.Action(Command::FileNew)->trigger();

    // Cancelled: the document stays modified and unsaved.
    dialogs.File(QString());
    form.Action(Command::FileSave)->trigger();
    QCOMPARE(dialogs.Asked().size(), 1);
    QCOMPARE(dialogs.Asked()[0].kind, ScriptedDialogs::Request::SaveFile);
    QCOMPARE(dialogs.Asked()[0].presetName, QStringLiteral("Untitled.PRO"));
    QVERIFY(form.GetWorkbench().Modified());
    QCOMPARE(CountStartingWith(LogLines(form), QStringLiteral("file saved")), 0);

    // Chosen: written, named, clean; a second Save goes to that file directly.
    const QString path = m_dir.filePath(QStringLiteral("saved.pro"));
    dialogs.Clear();
    dialogs.File(path);
    form.Action(Command::FileSave)->trigger();
    QCOMPARE(LogLines(form).last(), QStringLiteral("file saved as ") + path);
    QCOMPARE(form.StatusPanelText(0), path);
    QVERIFY(!form.GetWorkbench().Modified());
    QVERIFY(QFile::exists(path));

    dialogs.Clear();
    form.MarkModified();
    form.Action(Command::FileSave)->trigger();
    QCOMPARE(dialogs.Asked().size(), 0);
    QCOMPARE(LogLines(form).last(), QStringLiteral("file saved ") + path);
    QVERIFY(!form.GetWorkbench().Modified());
}

void TMainFormTest::failedSaveSaysWhyAndStaysModified()
{
    const QString path = m_dir.filePath(QStringLiteral("no-such-folder/profile.pro"));
    TMainForm form;
    ScriptedDialogs dialogs(form);
    form.Action(Command::FileNew)->trigger();
    dialogs.File(path).Reply(MessageReply::Ok);
    form.Action(Command::FileSaveAs)->trigger();
    QCOMPARE(dialogs.Asked().size(), 2);
    const ScriptedDialogs::Request& box = dialogs.Asked()[1];
    QVERIFY2(box.text.startsWith(QLatin1String("Unable to save the file")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QLatin1String("profile.pro")), qPrintable(box.text)); // names the file
    QCOMPARE(box.caption, QStringLiteral("Kestralin error"));
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(box.icon, MessageIcon::Stop);
    QVERIFY(form.GetWorkbench().Modified());
    QCOMPARE(form.StatusPanelText(0), QStringLiteral("Untitled.PRO"));
    QCOMPARE(CountStartingWith(LogLines(form), QStringLiteral("file saved")), 0);
}

void TMainFormTest::exitWritesLogFile()
{
    auto form = std::make_unique<TMainForm>();
    form->show();
    form->Action(Command::FileExit)->trigger(); // no document: no prompt
    QVERIFY(!form->isVisible());

    const QStringList pane = LogLines(*form);
    QCOMPARE(pane.size(), 5);
    QVERIFY(pane[3].startsWith(QLatin1String("Ended at ")));
    QVERIFY2(QRegularExpression(QStringLiteral("^Elapsed time: [ \\d]\\d\\.00 seconds$")).match(pane[4]).hasMatch(),
             qPrintable(pane[4]));
    // The file holds the pane, line for line, each line ended by CR LF.
    const QString file = ReadAll(QDir::current().absoluteFilePath(QStringLiteral("KESTRALIN.LOG")));
    QCOMPARE(file, pane.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // Closing again does not run the exit steps twice.
    form->close();
    QCOMPARE(LogLines(*form).size(), 5);
}

void TMainFormTest::editorLaunchers_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("started");
    QTest::addColumn<QString>("exited");
    QTest::newRow("configuration") << int(Command::EditConfig) << QStringLiteral("Edit: configuration editor started at ")
                                   << QStringLiteral("Edit: configuration editor exit at ");
    QTest::newRow("points") << int(Command::EditPoint) << QStringLiteral("Edit: MPoints editor started at ")
                            << QStringLiteral("Edit: MPoints editor exit at ");
    QTest::newRow("messages") << int(Command::EditMessage) << QStringLiteral("Edit: text messages editor started at ")
                              << QStringLiteral("Edit: text messages editor exit at ");
}

void TMainFormTest::editorLaunchers()
{
    // The two lines around the modal run, and the dialog really was modal
    // between them.
    QFETCH(int, command);
    QFETCH(QString, started);
    QFETCH(QString, exited);
    TMainForm form;
    form.show();
    form.Action(Command::FileNew)->trigger();
    {
        ScriptedDialogs dialogs(form);
        dialogs.File(m_dir.filePath(QStringLiteral("launcher.pro")));
        form.Action(Command::FileSaveAs)->trigger();
        form.SetDialogHook({});
    }
    QVERIFY(!form.GetWorkbench().Modified());
    const int before = int(LogLines(form).size());
    QString during;
    QTimer::singleShot(0, &form, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        during = LogLines(form).last();
        dialog->reject();
    });
    form.Action(Command(command))->trigger();
    const QStringList added = LogLines(form).mid(before);
    QCOMPARE(added.size(), 2);
    QVERIFY2(added[0].startsWith(started) && added[0].size() > started.size(), qPrintable(added[0]));
    QVERIFY2(added[1].startsWith(exited) && added[1].size() > exited.size(), qPrintable(added[1]));
    QCOMPARE(during, added[0]);
    QVERIFY(!form.GetWorkbench().Modified()); // Cancel leaves the document clean
}

void TMainFormTest::realPromptBox()
{
    // The box itself: text, caption, buttons, icon; the answer No goes on.
    TMainForm form;
    form.show();
    form.Action(Command::FileNew)->trigger();
    QString text, caption;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, &form, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        caption = box->windowTitle();
        buttons = box->standardButtons();
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    form.Action(Command::FileNew)->trigger();
    QCOMPARE(text, Prompt);
    QCOMPARE(caption, QStringLiteral("Kestralin Editor"));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(CountLines(LogLines(form), QStringLiteral("new file Untitled.PRO")), 2);

    // Escape is Cancel: the command stops.
    QTimer::singleShot(0, &form, [] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    form.Action(Command::FileNew)->trigger();
    QCOMPARE(CountLines(LogLines(form), QStringLiteral("new file Untitled.PRO")), 2);
}

void TMainFormTest::realFileDialogs()
{
    TMainForm form;
    form.show();
    struct Seen {
        QString title;
        QStringList filters;
        QString suffix;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        bool confirmOverwrite = false;
        QString preset;
        bool sniffs = true;  // the dialog reads files to show their type
    } seen;
    QTemporaryDir dir;
    auto inspect = [&seen, &dir] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        seen.suffix = dialog->defaultSuffix();
        seen.mode = dialog->acceptMode();
        seen.confirmOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        seen.preset = dialog->selectedFiles().value(0);
        seen.sniffs = !dialog->iconProvider() || ProviderOpensFiles(*dialog->iconProvider(), dir.path());
        dialog->reject();
    };

    QTimer::singleShot(0, &form, inspect);
    form.Action(Command::FileOpen)->trigger();
    QCOMPARE(seen.title, QStringLiteral("Open PRO file"));
    QCOMPARE(seen.filters, QStringList{QStringLiteral("PRO files (*.pro)")});
    QCOMPARE(seen.suffix, QStringLiteral("pro"));
    QCOMPARE(seen.mode, QFileDialog::AcceptOpen);
    QCOMPARE(LogLines(form).size(), 3); // cancelled: nothing happened
    QVERIFY(!seen.sniffs);

    form.Action(Command::FileNew)->trigger();
    QTimer::singleShot(0, &form, inspect);
    form.Action(Command::FileSaveAs)->trigger();
    QCOMPARE(seen.title, QStringLiteral("Save As..."));
    QCOMPARE(seen.filters, QStringList{QStringLiteral("PRO file (*.pro)")});
    QCOMPARE(seen.suffix, QStringLiteral("pro"));
    QCOMPARE(seen.mode, QFileDialog::AcceptSave);
    QVERIFY(seen.confirmOverwrite);
    QCOMPARE(QFileInfo(seen.preset).fileName(), QStringLiteral("Untitled.PRO"));
    QVERIFY(!seen.sniffs);
    QVERIFY(form.GetWorkbench().Modified());
}

QTEST_MAIN(TMainFormTest)
#include "tmainform_test.moc"
