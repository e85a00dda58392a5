// SPDX-License-Identifier: GPL-3.0-or-later
// The main window against the emulated equipment on COM3 (a real
// pseudo-terminal): Detect, Receive and Send run on the worker thread while
// the window keeps handling events, and nothing that could disturb the line
// can start meanwhile.

#include "app/ui/mainform_fixture.h"
#include "app/ui/serial_trace_control.h"
#include "app/ui/tmainform.h"
#include "app/workbench.h"
#include "link/port_table.h"
#include "sim/equipment_emulator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// The commands a running transfer holds disabled.
const Command Locked[] = {Command::FileNew, Command::FileOpen, Command::FileSave, Command::FileSaveAs,
                          Command::EditPoint, Command::EditConfig, Command::EditMessage, Command::SendData,
                          Command::ReceiveData, Command::ToolsDetect, Command::ToolsTerm, Command::ToolsEditor,
                          Command::ToolsMonitor};

// What the GUI thread saw while a transfer ran, sampled by a timer of its own.
struct Sampler {
    int ticks = 0;            // timer ticks while the transfer ran
    QList<int> logSizes;      // log pane lines at each tick
    bool progressShown = false;
    QString progressText;
    QStringList statusTexts; // what the status bar said the line was doing, each once
    bool lockHeld = true;     // every locked command was disabled at every tick
};

} // namespace

class TMainFormTransferTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void detectShowsEquipment();
    void sendKeepsWindowResponsive();
    void receiveThenSend();
    void failedReceiveLeavesNoDocument();
    void failedSendIsShown();
    void closeDuringTransferWaitsForIt();
    void launcherWaitsForWorkflow();
    void serialTraceOfAReceive_data();
    void serialTraceOfAReceive();

private:
    // The emulated equipment on COM3, the only port.
    void StartEmulator(const QByteArray& model, const QByteArray& version, const EmulatorFaults& faults = {});
    // Runs command on the form and samples the GUI thread until it ends.
    Sampler RunSampled(TMainForm& form, Command command);

    std::unique_ptr<EquipmentEmulator> m_emulator;
};

void TMainFormTransferTest::init()
{
    QFile::remove(QDir::current().absoluteFilePath(QStringLiteral("KESTRALIN.LOG")));
}

void TMainFormTransferTest::cleanup()
{
    if (m_emulator)
        m_emulator->Stop();
    m_emulator.reset();
    PortTable::SetCurrent(*PortTable::Parse(QString(), nullptr));
}

void TMainFormTransferTest::StartEmulator(const QByteArray& model, const QByteArray& version,
                                          const EmulatorFaults& faults)
{
    EmulatorOptions options;
    options.modelName = model;
    options.versionText = version;
    options.faults = faults;
    m_emulator = std::make_unique<EquipmentEmulator>(options);
    QString error;
    QVERIFY2(m_emulator->Start(&error), qPrintable(error));
    const auto table = PortTable::Parse(QStringLiteral("COM3=") + m_emulator->DevicePath(), &error);
    QVERIFY2(table, qPrintable(error));
    PortTable::SetCurrent(*table);
}

Sampler TMainFormTransferTest::RunSampled(TMainForm& form, Command command)
{
    Sampler seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &form, [&] {
        if (!form.TransferRunning())
            return;
        ++seen.ticks;
        seen.logSizes << int(form.LogPane()->document()->blockCount());
        auto* progress = form.findChild<QProgressBar*>(QStringLiteral("TransferProgress"));
        if (progress && progress->isVisible()) {
            seen.progressShown = true;
            // The lines' count, not the backup's or the read-back's.
            if (progress->text().startsWith(QLatin1String("line ")) || seen.progressText.isEmpty())
                seen.progressText = progress->text();
        }
        const QString status = form.TransferStatusText();
        if (!status.isEmpty() && !seen.statusTexts.contains(status)) {
            // With KESTRALIN_SCREENSHOT_DIR set, the status bar of each phase is kept as a picture.
            const QString phase = status.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(':'));
            const QString folder = qEnvironmentVariable("KESTRALIN_SCREENSHOT_DIR");
            bool phaseSeen = false;
            for (const QString& earlier : seen.statusTexts)
                phaseSeen = phaseSeen || earlier.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(':')) == phase;
            if (!folder.isEmpty() && !phaseSeen && status.contains(QLatin1String(" of ")))
                form.statusBar()->grab().save(QDir(folder).filePath(QStringLiteral("status-%1.png").arg(phase.toLower())));
            seen.statusTexts << status;
        }
        for (Command c : Locked)
            seen.lockHeld = seen.lockHeld && !form.Action(c)->isEnabled();
        // The other commands that use the port, the profile or the log.
        for (QAction* a : {form.SendSelectedAction(), form.CompareEquipmentAction(), form.CompareFileAction(),
                           form.OpenBackupAction(), form.SerialTraceCommand()->Action()})
            seen.lockHeld = seen.lockHeld && !a->isEnabled();
    });
    QSignalSpy finished(&form, &TMainForm::TransferFinished);
    timer.start();
    form.Action(command)->trigger();
    [&] { QVERIFY(finished.wait(60000)); }();
    timer.stop();
    return seen;
}

void TMainFormTransferTest::detectShowsEquipment()
{
    StartEmulator("KESTRALIN", "3.40");

    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    RunSampled(form, Command::ToolsDetect);

    const QStringList lines = LogLines(form);
    QVERIFY2(lines.contains(QStringLiteral("COM3 -> KESTRALIN ver3.40")), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(QStringLiteral("COM1 not available")));
    QCOMPARE(form.StatusPanelText(1), QStringLiteral("KESTRALIN"));
    QCOMPARE(form.StatusPanelText(2), QStringLiteral("COM3"));
    QCOMPARE(form.Action(Command::ToolsDetect)->property("imageIndex").toInt(), 14);
    QVERIFY(form.Detected());
    QCOMPARE(form.GetDetectedModel(), 12);
    // The port panel tells which device COM3 is.
    auto* panel = form.statusBar()->findChild<QLabel*>(QStringLiteral("MainStatusBarPanel2"));
    QVERIFY2(panel->toolTip().contains(QStringLiteral("COM3 -> ") + m_emulator->DevicePath()), qPrintable(panel->toolTip()));
    QVERIFY(form.Action(Command::ToolsDetect)->isEnabled());
    QCOMPARE(dialogs.Unexpected(), 0);
}

void TMainFormTransferTest::sendKeepsWindowResponsive()
{
    // Each reply takes a little while, so the transfer spans many timer ticks.
    EmulatorFaults faults;
    faults.replyDelayMs = 4;
    faults.wirePacing = true;
    StartEmulator("KESTRALIN+", "3.40", faults);

    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    form.Action(Command::FileNew)->trigger();
    const int before = int(LogLines(form).size());
    const Sampler seen = RunSampled(form, Command::SendData);

    const QStringList added = LogLines(form).mid(before);
    QVERIFY(added.first().startsWith(QLatin1String("Tools: send data started at ")));
    QCOMPARE(CountStartingWith(added, QStringLiteral("error at: ")), 0);
    int ok = 0;
    for (const QString& line : added)
        ok += line.endsWith(QLatin1String(" OK")) ? 1 : 0;
    QCOMPARE(ok, 78);
    QVERIFY(added.contains(QStringLiteral("Untitled.PRO sent to remote equipment")));
    QVERIFY(added.contains(QStringLiteral("processed 69 data lines of 78")));
    QVERIFY(added.last().startsWith(QLatin1String("Tools: send data exit at ")));
    QCOMPARE(m_emulator->Commands().last(), QByteArray("*RST"));

    // The GUI thread kept running: its timer fired during the transfer, the
    // log grew between ticks, the progress showed, the locks held.
    QVERIFY(seen.ticks > 0);
    bool grewWhileRunning = false;
    for (int i = 1; i < seen.logSizes.size(); ++i)
        grewWhileRunning = grewWhileRunning || seen.logSizes[i] > seen.logSizes[i - 1];
    QVERIFY(grewWhileRunning);
    QVERIFY(seen.progressShown);
    QVERIFY2(seen.progressText.startsWith(QLatin1String("line ")) && seen.progressText.contains(QLatin1String(" of ")),
             qPrintable(seen.progressText));
    QVERIFY(seen.lockHeld);
    // The status bar named each phase and the port, beside the panels.
    const QString port = form.StatusPanelText(2);
    QStringList phases {QStringLiteral("Sending %1: line ").arg(port)};
    if (form.GetWorkbench().GetSendOptions().backup)
        phases << QStringLiteral("Backing up %1: record ").arg(port);
    if (form.GetWorkbench().GetSendOptions().verify)
        phases << QStringLiteral("Verifying %1: record ").arg(port);
    for (const QString& phase : phases) {
        bool shown = false;
        for (const QString& text : seen.statusTexts)
            shown = shown || (text.startsWith(phase) && text.contains(QLatin1String(" of 69")) == !phase.startsWith(QLatin1String("Sending")));
        QVERIFY2(shown, qPrintable(phase + QLatin1String(" | ") + seen.statusTexts.join(QLatin1String(" | "))));
    }

    // Afterwards the commands are back as the document's state says.
    QVERIFY(!form.findChild<QProgressBar*>(QStringLiteral("TransferProgress"))->isVisible());
    for (Command c : {Command::FileNew, Command::FileOpen, Command::FileSave, Command::FileSaveAs, Command::EditPoint,
                      Command::EditConfig, Command::EditMessage, Command::SendData, Command::ReceiveData,
                      Command::ToolsDetect, Command::ToolsTerm, Command::ToolsEditor})
        QVERIFY2(form.Action(c)->isEnabled(), qPrintable(form.Action(c)->objectName()));
    QVERIFY(!form.Action(Command::ToolsMonitor)->isEnabled());
    QVERIFY(form.SerialTraceCommand()->Action()->isEnabled());
    QVERIFY(form.GetWorkbench().Modified()); // Send does not save
    QCOMPARE(dialogs.Unexpected(), 0);
}

void TMainFormTransferTest::receiveThenSend()
{
    StartEmulator("KESTRALIN", "3.40");

    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    RunSampled(form, Command::ReceiveData);
    QStringList lines = LogLines(form);
    QVERIFY2(lines.contains(QStringLiteral("received data from remote equipment")), qPrintable(lines.join('\n')));
    QCOMPARE(form.StatusPanelText(0), QStringLiteral("Untitled.PRO"));
    QVERIFY(form.GetWorkbench().Modified());
    for (Command c : {Command::FileSave, Command::FileSaveAs, Command::EditPoint, Command::EditConfig,
                      Command::EditMessage, Command::SendData, Command::ReceiveData})
        QVERIFY2(form.Action(c)->isEnabled(), qPrintable(form.Action(c)->objectName()));

    // The received profile goes back: detection is not repeated.
    const int before = int(lines.size());
    RunSampled(form, Command::SendData);
    lines = LogLines(form).mid(before);
    QVERIFY(!lines.contains(QStringLiteral("Detecting equipment and COM port")));
    QVERIFY(lines.contains(QStringLiteral("processed 69 data lines of 78")));
    QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Sent 69 lines"));
    QCOMPARE(dialogs.Unexpected(), 0);
}

// A refused line is said where the user looks: a box naming the line and
// the status bar, after the log lines.
void TMainFormTransferTest::failedSendIsShown()
{
    EmulatorFaults faults;
    faults.nakAtWrite = 5;
    StartEmulator("KESTRALIN", "3.40", faults);

    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    form.Action(Command::FileNew)->trigger();
    dialogs.Reply(MessageReply::Ok);
    RunSampled(form, Command::SendData);
    QCOMPARE(dialogs.Asked().size(), 1);
    const auto& box = dialogs.Asked().first();
    QCOMPARE(box.caption, QStringLiteral("Kestralin error"));
    QCOMPARE(box.icon, MessageIcon::Stop);
    const QStringList said = box.text.split(QLatin1Char('\n'));
    QCOMPARE(said.size(), 2);
    QCOMPARE(said[0], QStringLiteral("Unable to send data"));
    const QString line = QString::fromLatin1(form.GetWorkbench().Lines().at(said[1].section(QLatin1Char(' '), 4, 4).toInt() - 1));
    QVERIFY2(said[1].startsWith(QLatin1String("Sending stopped at line ")) && said[1].contains(QLatin1String(" of 78: "))
                 && said[1].endsWith(line) && line.startsWith(QLatin1String("send *E2P")),
             qPrintable(said[1]));
    const QStringList lines = LogLines(form);
    QVERIFY(lines.last().startsWith(QLatin1String("Tools: send data exit at ")));
    QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("Send failed"));
    QCOMPARE(dialogs.Unexpected(), 0);
}

// "Error loading equipment data. Using default." is what the window then
// shows: no file name, no Save, the profile there to be edited or sent.
void TMainFormTransferTest::failedReceiveLeavesNoDocument()
{
    EmulatorFaults faults;
    faults.silentAfter = 3 + 1 + 1 + 7; // the scan, the access code, the configuration, points 0 to 6
    StartEmulator("KESTRALIN", "3.40", faults);

    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    form.Action(Command::FileNew)->trigger();
    dialogs.Reply(MessageReply::No).Reply(MessageReply::Ok); // the unsaved-changes prompt, the warning
    RunSampled(form, Command::ReceiveData);
    QCOMPARE(dialogs.Asked().size(), 2);
    QCOMPARE(dialogs.Asked().at(1).text, QStringLiteral("Error loading equipment data. Using default."));
    QCOMPARE(form.StatusPanelText(0), QString());
    QVERIFY(!form.GetWorkbench().DocumentPresent());
    QVERIFY(!form.Action(Command::FileSave)->isEnabled());
    QVERIFY(!form.Action(Command::FileSaveAs)->isEnabled());
    for (Command c : {Command::EditPoint, Command::EditConfig, Command::EditMessage, Command::SendData})
        QVERIFY2(form.Action(c)->isEnabled(), qPrintable(form.Action(c)->objectName()));
    QCOMPARE(dialogs.Unexpected(), 0);
}

void TMainFormTransferTest::closeDuringTransferWaitsForIt()
{
    EmulatorFaults faults;
    faults.replyDelayMs = 4;
    StartEmulator("KESTRALIN+", "3.40", faults);

    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    form.Action(Command::FileNew)->trigger();
    dialogs.Reply(MessageReply::No); // the prompt at exit, once the Send has ended
    QSignalSpy finished(&form, &TMainForm::TransferFinished);
    form.Action(Command::SendData)->trigger();
    QVERIFY(form.TransferRunning());

    // Closing now does not cut the transfer: the window stays until it ends,
    // and its progress stays in view, saying that the window closes after it.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QCOMPARE(dialogs.Asked().size(), 0);
    auto* progress = form.findChild<QProgressBar*>(QStringLiteral("TransferProgress"));
    QVERIFY(progress);
    // Each step of the progress arrives after the close: look at it then.
    bool closingShown = false;
    bool messageOverProgress = false;
    QObject::connect(progress, &QProgressBar::valueChanged, &form, [&] {
        closingShown = closingShown || progress->text().endsWith(QStringLiteral(", then closing"));
        messageOverProgress = messageOverProgress || !form.statusBar()->currentMessage().isEmpty();
    });

    QVERIFY(finished.wait(60000));
    QVERIFY(closingShown);
    QVERIFY(!messageOverProgress);
    QTRY_VERIFY(!form.isVisible());
    const QStringList lines = LogLines(form);
    QVERIFY(lines.contains(QStringLiteral("processed 69 data lines of 78")));
    QCOMPARE(CountStartingWith(lines, QStringLiteral("Ended at ")), 1);
    const int ended = int(lines.indexOf(QRegularExpression(QStringLiteral("Ended at .*"))));
    QVERIFY(ended > int(lines.indexOf(QStringLiteral("processed 69 data lines of 78"))));
    QCOMPARE(dialogs.Asked().size(), 1);
    QCOMPARE(dialogs.Asked()[0].caption, QStringLiteral("Kestralin Editor"));
    QVERIFY(QFile::exists(QDir::current().absoluteFilePath(QStringLiteral("KESTRALIN.LOG"))));
}

void TMainFormTransferTest::launcherWaitsForWorkflow()
{
    EmulatorFaults faults;
    faults.replyDelayMs = 20; // the scan outlasts the first turn of the event loop
    StartEmulator("KESTRALIN+", "3.40", faults);
    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);

    // A launcher gets the scan's result before it goes on.
    bool lockedWhileWaiting = false;
    QTimer::singleShot(0, &form, [&] { lockedWhileWaiting = !form.Action(Command::FileOpen)->isEnabled(); });
    QVERIFY(form.RunWorkflowAndWait([&form] { form.GetWorkbench().Detect(); }));
    QVERIFY(form.Detected());
    QCOMPARE(form.StatusPanelText(2), QStringLiteral("COM3"));
    QVERIFY(lockedWhileWaiting);
    QVERIFY(form.Action(Command::FileOpen)->isEnabled());

    // Closed while it waits: the launcher is told to stop, then the window closes.
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    QVERIFY(!form.RunWorkflowAndWait([&form] { form.GetWorkbench().Detect(); }));
    QVERIFY(form.isVisible());
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(CountStartingWith(LogLines(form), QStringLiteral("Ended at ")), 1);
}


// Tools > "Serial trace...": the file chosen, the status bar panel while it
// runs, every byte of a Receive in the file; a file that takes nothing is
// logged once, the command unchecks itself and the Receive goes on.
void TMainFormTransferTest::serialTraceOfAReceive_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("into a file") << true;
    QTest::newRow("onto a full disk") << false;
}

void TMainFormTransferTest::serialTraceOfAReceive()
{
    QFETCH(bool, writable);
    StartEmulator("KESTRALIN", "3.40");
    QTemporaryDir dir;
    const QString path = writable ? dir.filePath(QStringLiteral("trace.txt")) : QStringLiteral("/dev/full");

    TMainForm form;
    form.show();
    ScriptedDialogs dialogs(form);
    QAction* trace = form.findChild<QAction*>(QStringLiteral("ToolsSerialTrace"));
    QVERIFY(trace);
    QCOMPARE(trace->text(), QStringLiteral("Serial tr&ace..."));
    QVERIFY(trace->isCheckable());
    auto* panel = form.findChild<QLabel*>(QStringLiteral("SerialTracePanel"));
    QVERIFY(panel);
    QVERIFY(!panel->isVisible());

    dialogs.File(path);
    trace->trigger();
    QVERIFY(trace->isChecked());
    QVERIFY(panel->isVisible());
    QVERIFY(panel->toolTip().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(dialogs.Asked().size(), 1);
    QCOMPARE(dialogs.Asked()[0].presetName, QStringLiteral("kestralin-trace.txt"));

    RunSampled(form, Command::ReceiveData);
    QTest::qWait(50); // the failure report is queued to the window
    QStringList lines = LogLines(form);
    QVERIFY2(lines.contains(QStringLiteral("received data from remote equipment")), qPrintable(lines.join('\n')));
    const QStringList failures = lines.filter(QStringLiteral("cannot be written"));
    if (writable) {
        QVERIFY(failures.isEmpty());
        QVERIFY(trace->isChecked());
        trace->trigger(); // stops the trace
        QVERIFY(!trace->isChecked());
        QVERIFY(!panel->isVisible());
        QVERIFY(LogLines(form).contains(QStringLiteral("Serial trace stopped: ") + QDir::toNativeSeparators(path)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains(" COM3 > 2A 3F 45 32 50 31 46 30 30 30 31 36 0D 0A  *?E2P1F00016..\n"));
        QVERIFY(text.contains(" COM3 > ** ** ** ** ** ** 0D 0A  ******..\n"));
        QVERIFY(!text.contains("58203"));
    } else {
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].startsWith(QStringLiteral("Serial trace \"/dev/full\" cannot be written: ")));
        QVERIFY(!trace->isChecked());
        QVERIFY(!panel->isVisible());
    }
    QCOMPARE(dialogs.Unexpected(), 0);
}

QTEST_MAIN(TMainFormTransferTest)
#include "tmainform_transfer_test.moc"
