// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/console_widget.h"
#include "tools/ui/terminal_window.h"

#include "link/port_table.h"
#include "tools/pty_peer.h"
#include "tools/terminal_utility.h"

#include <QApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QTimer>
#include <QtTest>

namespace {

TerminalWindow* ShownTerminal()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TerminalWindow*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

void ClearSettings()
{
    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    settings.remove(QStringLiteral("Tervix"));
    settings.sync();
}

} // namespace

class ConsoleWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void inputFor_data();
    void inputFor();
    void paintsAttributes();
    void keysReachTheConsole();
    void sessionTypesAndEnds();
    void sessionWithoutPortLogs();
    void sessionShowsRegistryMessage();
    void windowOpensOnTheScreen();
};

// The console window with its frame lies inside the screen, also when the
// window that opens it sits in a corner.
void ConsoleWidgetTest::windowOpensOnTheScreen()
{
    QWidget owner;
    owner.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().right() - 100, 10, 200, 100);
    owner.show();
    Console console;
    TerminalWindow window(console, &owner);
    window.PlaceOnScreen();
    const QRect room = owner.screen()->availableGeometry();
    const QRect placed(window.pos(), window.size());
    QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                      .arg(placed.width()).arg(placed.height())));
    QVERIFY(std::abs(placed.center().x() - room.center().x()) <= 1);
}

void ConsoleWidgetTest::init()
{
    ClearSettings();
    PortTable::SetCurrent(*PortTable::Parse(QString(), nullptr));
}

void ConsoleWidgetTest::inputFor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("character");
    QTest::addColumn<bool>("alt");

    QTest::newRow("Alt+q") << int(Qt::Key_Q) << int(Qt::AltModifier) << "q" << int('q') << true;
    QTest::newRow("Alt+Q") << int(Qt::Key_Q) << int(Qt::AltModifier | Qt::ShiftModifier) << "Q" << int('Q') << true;
    QTest::newRow("Alt+X without text") << int(Qt::Key_X) << int(Qt::AltModifier) << "" << int('x') << true;
    QTest::newRow("Alt+3") << int(Qt::Key_3) << int(Qt::AltModifier) << "" << int('3') << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "\r" << 0x0D << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << 0x0D << false;
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << int('a') << false;
    QTest::newRow("e acute in code page 437") << int(Qt::Key_Eacute) << 0 << QString(QChar(0xE9)) << 0x82 << false;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << "" << 0x03 << false;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << "" << 0x08 << false;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << "\t" << 0x09 << false;
    QTest::newRow("euro sign has no code") << int(Qt::Key_unknown) << 0 << QString(QChar(0x20AC)) << 0 << false;
    QTest::newRow("F1 has no character") << int(Qt::Key_F1) << 0 << "" << 0 << false;
    QTest::newRow("AltGr types a character") << int(Qt::Key_At) << int(Qt::AltModifier | Qt::GroupSwitchModifier)
                                             << "@" << int('@') << false;
}

void ConsoleWidgetTest::inputFor()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(int, character);
    QFETCH(bool, alt);
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    const ConsoleInputEvent input = ConsoleWidget::InputFor(event, true);
    QCOMPARE(int(input.character), character);
    QCOMPARE(input.alt, alt);
    QVERIFY(input.keyDown);
}

void ConsoleWidgetTest::paintsAttributes()
{
    Console console(10, 3);
    QVERIFY(console.Allocate());
    const ConsoleHandle out = console.MainScreenBuffer();
    QVERIFY(console.FillOutputAttribute(out, 0x1F, 10, ConsoleCoord{0, 0}));
    QVERIFY(console.FillOutputAttribute(out, 0x30, 10, ConsoleCoord{0, 1}));
    QVERIFY(console.SetTextAttribute(out, 0x0F));
    QVERIFY(console.SetCursorPosition(out, ConsoleCoord{0, 2}));
    QVERIFY(console.Write(out, "\xDB")); // full block: the cell shows its foreground
    ConsoleWidget widget(console);
    QCOMPARE(widget.size(), QSize(widget.CellSize().width() * 10, widget.CellSize().height() * 3));
    const QImage image = widget.grab().toImage();
    const QSize cell = widget.CellSize();
    QCOMPARE(image.pixelColor(1, 1), ConsoleWidget::PaletteColor(1));
    QCOMPARE(image.pixelColor(1, cell.height() + 1), ConsoleWidget::PaletteColor(3));
    QCOMPARE(image.pixelColor(cell.width() * 5, cell.height() * 2 + 1), ConsoleWidget::PaletteColor(0));
    QCOMPARE(ConsoleWidget::PaletteColor(0x0A), QColor(0x00, 0xFF, 0x00));
    QCOMPARE(ConsoleWidget::PaletteColor(0x0B), QColor(0x00, 0xFF, 0xFF));
}

void ConsoleWidgetTest::keysReachTheConsole()
{
    Console console;
    QVERIFY(console.Allocate());
    ConsoleWidget widget(console);
    widget.show();
    QTest::keyClick(&widget, Qt::Key_Q, Qt::AltModifier);
    // The Alt key itself comes first, as a key without a character.
    ConsoleInputEvent event;
    QVERIFY(console.ReadInput(&event));
    QVERIFY(event.keyDown && event.character == 0);
    QVERIFY(console.ReadInput(&event));
    QVERIFY(event.keyDown && event.alt);
    QCOMPARE(event.character, quint8('q'));
    QVERIFY(console.ReadInput(&event)); // and its release
    QVERIFY(!event.keyDown);
}

void ConsoleWidgetTest::sessionTypesAndEnds()
{
    PtyPeer peer;
    PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=") + peer.SlavePath(), nullptr));
    QStringList log;
    TerminalHost host;
    host.log = [&log](const QString& line) { log << line; };

    QByteArray received;
    int step = 0;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        TerminalWindow* window = ShownTerminal();
        if (!window || !peer.SlaveOpen())
            return;
        received += peer.Take();
        if (step == 0) {
            QTest::keyClick(window->Screen(), Qt::Key_A);
            QTest::keyClick(window->Screen(), Qt::Key_Return);
            step = 1;
        } else if (step == 1 && received == "a\r") {
            QTest::keyClick(window->Screen(), Qt::Key_L, Qt::AltModifier);
            QTest::keyClick(window->Screen(), Qt::Key_Q, Qt::AltModifier);
            step = 2;
        }
    });
    driver.start(5);
    QTimer::singleShot(20000, &driver, [&] {
        if (TerminalWindow* window = ShownTerminal())
            window->close(); // the run must not hang the suite
    });
    TerminalWindow::RunSession(host, nullptr);
    driver.stop();

    QCOMPARE(received, QByteArray("a\r"));
    QCOMPARE(step, 2);
    QVERIFY2(log.isEmpty(), qPrintable(log.join('\n')));
    QVERIFY(!ShownTerminal());
    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    settings.beginGroup(QLatin1String(TerminalUtility::SettingsGroup));
    QCOMPARE(settings.value(QStringLiteral("ComPort")).toString(), QStringLiteral("COM1"));
    QCOMPARE(settings.value(QStringLiteral("bLocal")).toInt(), 1);
}

void ConsoleWidgetTest::sessionWithoutPortLogs()
{
    QStringList log;
    TerminalHost host;
    host.log = [&log](const QString& line) { log << line; };
    TerminalWindow::RunSession(host, nullptr);
    QVERIFY2(log.contains(QStringLiteral("[COM1] In CreateFile -> Error number: 2")), qPrintable(log.join('\n')));
    QVERIFY(!ShownTerminal());
}

void ConsoleWidgetTest::sessionShowsRegistryMessage()
{
    {
        const std::unique_ptr<QSettings> store = Settings::Open();
        QSettings& settings = *store;
        settings.beginGroup(QLatin1String(TerminalUtility::SettingsGroup));
        settings.setValue(QStringLiteral("ComPort"), QStringLiteral("COM2"));
        settings.setValue(QStringLiteral("bLocal"), 1);
    }
    QStringList shown;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->windowTitle() + QStringLiteral(": ") + box->text();
            QVERIFY(box->icon() == QMessageBox::Critical);
            box->accept();
        }
    });
    answer.start(5);
    TerminalWindow::RunSession(TerminalHost{}, nullptr);
    answer.stop();
    QCOMPARE(shown, QStringList{QStringLiteral("Tools Terminal: Unable to read data from the Registry")});
}

QTEST_MAIN(ConsoleWidgetTest)
#include "console_widget_test.moc"
