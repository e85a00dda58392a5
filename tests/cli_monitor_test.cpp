// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli monitor as a separate process, against the emulated equipment
// on a pseudo-terminal, without equipment, interrupted, and with bad arguments.

#include "sim/equipment_emulator.h"
#include "tests/cli_process.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

const QString AnsweredLine = QStringLiteral("Freq1: ???\tFreq2: ---");

} // namespace

class CliMonitorTest : public QObject {
    Q_OBJECT

    static CliRun run(const QStringList& arguments) { return RunCli(arguments); }

private slots:
    void ticksOnEmulatedEquipment()
    {
        EquipmentEmulator emulator;
        QString error;
        QVERIFY2(emulator.Start(&error), qPrintable(error));
        const CliRun r = run({QStringLiteral("--ports"), QStringLiteral("COM3=") + emulator.DevicePath(),
                              QStringLiteral("monitor"), QStringLiteral("--ticks"), QStringLiteral("2")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        QVERIFY(r.out.first().startsWith(QLatin1String("Tools: remote control monitor started at ")));
        QCOMPARE(r.out.at(1), QStringLiteral("Detecting equipment and COM port"));
        QVERIFY(r.out.contains(QStringLiteral("COM3 -> KESTRALIN+ ver3.39")));
        QCOMPARE(r.out.count(AnsweredLine), 2);
        QCOMPARE(r.out.at(r.out.size() - 2), AnsweredLine);
        QVERIFY(r.out.last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));

        // Detection, then the monitor's own exchanges: the register, then two
        // status queries per step.
        const QList<QByteArray> commands = emulator.Commands();
        const qsizetype reg = commands.indexOf("*?REG00");
        QVERIFY(reg > 0);
        QCOMPARE(commands.mid(reg), (QList<QByteArray>{"*?REG00", "*?STT", "*?STT", "*?STT", "*?STT"}));
    }

    void cablePulledEndsTheRun()
    {
        EquipmentEmulator emulator;
        QString error;
        QVERIFY2(emulator.Start(&error), qPrintable(error));
        QProcess process;
        process.start(CliPath(), {QStringLiteral("--ports"), QStringLiteral("COM3=") + emulator.DevicePath(),
                                  QStringLiteral("monitor"), QStringLiteral("--ticks"), QStringLiteral("100")});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        while (!out.contains(AnsweredLine.toUtf8()) && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            out += process.readAllStandardOutput();
        }
        QVERIFY(out.contains(AnsweredLine.toUtf8()));
        emulator.ClosePeer();
        QVERIFY(process.waitForFinished(CliProcessWaitMs));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString err = PrintedText(process.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("kestralin-cli monitor: COM3 (%1): the device has gone")
                                    .arg(emulator.DevicePath())),
                 qPrintable(err));
        const QStringList lines = LinesOf(out);
        QVERIFY(lines.filter(QStringLiteral("Freq1: ")).size() < 100);
        QVERIFY(lines.last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
    }

    // Found, then the cable pulled before the monitor opens the port: the
    // device does not exist any more. The run ends at once with the reason,
    // instead of polling nothing for ever.
    void failedOpenEndsTheRun()
    {
#ifdef Q_OS_WIN
        QSKIP("POSIX only: the device's name goes while its line stays up (a symbolic link to the device); a "
              "Windows COM port loses its name only with its line, which cablePulledEndsTheRun shows");
#endif
        EmulatorOptions options;
        options.faults.silentAfter = 2; // "*?NAM" and "*?VER" answered; the access code waits in vain
        EquipmentEmulator emulator(options);
        QString error;
        QVERIFY2(emulator.Start(&error), qPrintable(error));
        QTemporaryDir dir;
        const QString meter = dir.filePath(QStringLiteral("meter"));
        QVERIFY(QFile::link(emulator.DevicePath(), meter));
        QProcess process;
        process.start(CliPath(), {QStringLiteral("--ports"), QStringLiteral("COM3=") + meter,
                                  QStringLiteral("monitor"), QStringLiteral("--ticks"), QStringLiteral("3")});
        QVERIFY(process.waitForStarted());
        QVERIFY(emulator.WaitForCommands(2, CliProcessWaitMs));
        QVERIFY(QFile::remove(meter));
        QVERIFY(process.waitForFinished(CliProcessWaitMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString err = PrintedText(process.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("kestralin-cli monitor: COM3 (%1): not available: the device does not exist\n")
                                    .arg(meter)),
                 qPrintable(err));
        const QStringList lines = LinesOf(process.readAllStandardOutput());
        QVERIFY(lines.contains(QStringLiteral("COM3 -> KESTRALIN+ ver3.39")));
        QVERIFY(lines.filter(QStringLiteral("Freq1: ")).isEmpty());
        QVERIFY(lines.last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
    }

    void withoutEquipment()
    {
        // The test environment's port table is empty.
        const CliRun r = run({QStringLiteral("monitor"), QStringLiteral("--ticks"), QStringLiteral("1")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out.size(), 1 + 1 + 16 + 2);
        QVERIFY(r.out.first().startsWith(QLatin1String("Tools: remote control monitor started at ")));
        QCOMPARE(r.out.at(1), QStringLiteral("Detecting equipment and COM port"));
        QCOMPARE(r.out.mid(2, 16).filter(QStringLiteral(" not available")).size(), 16);
        QCOMPARE(r.out.at(18), QStringLiteral("ERROR: unable to send data. Check connection"));
        QVERIFY(r.out.last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
        QVERIFY(!r.out.contains(AnsweredLine));
    }

    void interruptStopsCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
#ifdef SIGHUP
        QTest::newRow("SIGHUP (the terminal went away)") << int(SIGHUP);
#endif
    }

    void interruptStopsCleanly()
    {
#ifdef _WIN32
        QSKIP("POSIX only: signals (SIGINT, SIGTERM, SIGHUP) are how a POSIX shell stops a program");
#else
        QFETCH(int, signal);
        QProcess process;
        process.start(CliPath(), {QStringLiteral("--demo"), QStringLiteral("monitor")});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        while (!out.contains(AnsweredLine.toUtf8()) && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            out += process.readAllStandardOutput();
        }
        QVERIFY(out.contains(AnsweredLine.toUtf8()));
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(CliProcessWaitMs));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // As every command stopped by a signal: 128 + the signal (a hang-up as SIGTERM).
        QCOMPARE(process.exitCode(), 128 + (signal == SIGHUP ? SIGTERM : signal));
        QVERIFY(process.readAllStandardError().contains("interrupted: the monitor was stopped"));
        QVERIFY(LinesOf(out).last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
#endif
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no count") << QStringList{QStringLiteral("--ticks")};
        QTest::newRow("zero") << QStringList{QStringLiteral("--ticks"), QStringLiteral("0")};
        QTest::newRow("not a number") << QStringList{QStringLiteral("--ticks=many")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast")};
        QTest::newRow("stray argument") << QStringList{QStringLiteral("COM3")};
    }

    void badArguments()
    {
        QFETCH(QStringList, arguments);
        const CliRun r = run(QStringList{QStringLiteral("monitor")} + arguments);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith(QLatin1String("kestralin-cli monitor: ")));
    }
};

QTEST_GUILESS_MAIN(CliMonitorTest)
#include "cli_monitor_test.moc"
