// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's command line, and what it does without a display.

#include "app/ui/start_options.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class StartOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void rejects_data();
    void rejects();
    void noDisplay();
    void helpNeedsNoDisplay();
};

void StartOptionsTest::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<QString>("ports");
    QTest::addColumn<QString>("file");
    QTest::newRow("nothing") << QStringList{} << false << false << QString() << QString();
    QTest::newRow("demo") << QStringList{"--demo"} << true << false << QString() << QString();
    QTest::newRow("file") << QStringList{"dish.pro"} << false << false << QString() << QStringLiteral("dish.pro");
    QTest::newRow("all") << QStringList{"--monitor", "--ports", "COM1=/dev/ttyUSB0", "a.pro"} << false
                         << true << QStringLiteral("COM1=/dev/ttyUSB0") << QStringLiteral("a.pro");
    QTest::newRow("demo with file") << QStringList{"a.pro", "--demo"} << true << false << QString() << QStringLiteral("a.pro");
    QTest::newRow("ports=") << QStringList{"--ports=COM2=/dev/ttyS1"} << false << false
                            << QStringLiteral("COM2=/dev/ttyS1") << QString();
    QTest::newRow("file after --") << QStringList{"--", "--odd.pro"} << false << false << QString()
                                   << QStringLiteral("--odd.pro");
}

void StartOptionsTest::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, demo);
    QFETCH(bool, monitor);
    QFETCH(QString, ports);
    QFETCH(QString, file);
    QString error;
    const auto options = ParseStartOptions(args, &error);
    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->demo, demo);
    QCOMPARE(options->monitor, monitor);
    QCOMPARE(options->ports, ports);
    QCOMPARE(options->portsGiven, !ports.isEmpty());
    QCOMPARE(options->file, file);
    QCOMPARE(options->demoFleet, 0);
    const auto fleet = ParseStartOptions(QStringList {QStringLiteral("--demo-fleet"), QStringLiteral("4")} + args, &error);
    QCOMPARE(bool(fleet), !demo && ports.isEmpty());
    if (fleet)
        QCOMPARE(fleet->demoFleet, 4);
}

void StartOptionsTest::rejects_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown option") << QStringList{"--demon"} << QStringLiteral("--demon");
    QTest::newRow("ports without value") << QStringList{"--ports"} << QStringLiteral("--ports");
    QTest::newRow("two files") << QStringList{"a.pro", "b.pro"} << QStringLiteral("b.pro");
    QTest::newRow("demo and ports") << QStringList{"--demo", "--ports=COM1=/dev/ttyS0"} << QStringLiteral("--ports");
    QTest::newRow("demo fleet of none") << QStringList{"--demo-fleet", "0"} << QStringLiteral("from 1 to 16");
    QTest::newRow("demo fleet of 17") << QStringList{"--demo-fleet=17"} << QStringLiteral("not '17'");
    QTest::newRow("demo fleet and demo") << QStringList{"--demo-fleet", "3", "--demo"} << QStringLiteral("--demo or --demo-fleet");
    QTest::newRow("demo fleet and ports") << QStringList{"--ports=COM1=/dev/ttyS0", "--demo-fleet", "3"}
                                          << QStringLiteral("--ports");
}

void StartOptionsTest::rejects()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!ParseStartOptions(args, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
}

namespace {

QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

} // namespace

void StartOptionsTest::noDisplay()
{
#ifdef _WIN32
    QSKIP("POSIX only: a session without a display (no DISPLAY, no WAYLAND_DISPLAY); a Windows session always has its desktop");
#endif
    // One clear line on standard error that points to the command-line tool,
    // and no window system touched.
    QProcess gui;
    gui.setProcessEnvironment(WithoutDisplay());
    gui.start(QStringLiteral(KESTRALIN_GUI_PATH), {QStringLiteral("--demo")});
    QVERIFY(gui.waitForFinished(30000));
    QCOMPARE(gui.exitCode(), 1);
    const QList<QByteArray> lines = gui.readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].contains("no display"));
    QVERIFY(lines[0].contains("kestralin-cli"));
    QVERIFY(gui.readAllStandardOutput().isEmpty());
}

void StartOptionsTest::helpNeedsNoDisplay()
{
    QProcess gui;
    gui.setProcessEnvironment(WithoutDisplay());
    gui.start(QStringLiteral(KESTRALIN_GUI_PATH), {QStringLiteral("--help")});
    QVERIFY(gui.waitForFinished(30000));
    QCOMPARE(gui.exitCode(), 0);
    const QByteArray out = gui.readAllStandardOutput();
    QVERIFY(out.startsWith("Usage: kestralin "));
    QVERIFY(out.contains("--demo"));
}

QTEST_APPLESS_MAIN(StartOptionsTest)
#include "start_options_test.moc"
