// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli fleet against emulated meters on pseudo-terminals: eight
// meters, one NAKing its tenth write, each left holding exactly what it
// should; detect, receive, the port limit, the usage errors; and detection
// with --fast-detection printing what the port-by-port scan prints.

#include "app/fleet_run.h"
#include "app/send_line.h"
#include "base/file_name.h"
#include "profile/pro_file.h"
#include "profile/tprofile.h"
#include "sim/emulator_fleet.h"
#include "tests/cli_process.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The memory a profile's lines leave, applied up to (not including) the
// memory write numbered stopAt (1-based; 0: every one).
QByteArray Applied(QByteArray memory, const FileLines& lines, int stopAt = 0)
{
    int writes = 0;
    for (const QByteArray& line : lines) {
        const SendLine parsed = ClassifySendLine(line);
        if (parsed.kind != SendLine::Kind::Command)
            continue;
        if (stopAt > 0 && ++writes >= stopAt)
            break;
        EquipmentEmulator::ApplyWriteCommand(parsed.command, &memory);
    }
    return memory;
}

FileLines ProfileLines(int minDetLev, const QString& name)
{
    FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    profile.SetMinDetLev(minDetLev);
    profile.WriteToList(lines, name);
    return lines;
}

} // namespace

class CliFleetTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    CliRun run(const QStringList& arguments) { return RunCli(arguments, m_dir.path()); }

private slots:
    void eightMetersOneNakingItsTenthWrite()
    {
        // Each meter holds an old profile of its own; meter 5 NAKs its tenth write.
        QList<EmulatorOptions> options(8);
        QList<QByteArray> old;
        for (int m = 0; m < 8; ++m) {
            old << Applied(QByteArray(EmulatorMemorySize, char(0xFF)), ProfileLines(10 + m, QStringLiteral("old.pro")));
            options[m].memory = old[m];
        }
        QString error;
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("5:nak-at=10"), &options, &error));
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));

        const QString file = m_dir.filePath(QStringLiteral("batch.pro"));
        FileLines written = ProfileLines(77, file);
        QVERIFY(WriteProFile(file, written).ok);
        // What the fleet sends: the file as loaded, written out again.
        FileLines loaded;
        QVERIFY(ReadProFile(file, loaded).ok);
        TProfile profile(&loaded);
        profile.LoadFromList();
        // As a send to one KESTRALIN+ alone: message 0 names the model.
        const FileLines sent = FleetLinesFor(profile, QStringLiteral("batch.pro"), ModelKestralinPlus);

        const CliRun r = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"), QStringLiteral("send"),
                              QStringLiteral("batch.pro"), QStringLiteral("--log-dir"), QStringLiteral("logs")});
        QCOMPARE(r.exitCode, 1);
        const QString out = r.out.join(QLatin1Char('\n'));
        QVERIFY2(r.out.contains(QStringLiteral("7 of 8 meter(s) done; logs in ") + QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("logs")))),
                 qPrintable(out));
        const qsizetype header = r.out.indexOf(QRegularExpression(QStringLiteral("^PORT +MODEL +RESULT +SECONDS$")));
        QVERIFY2(header >= 0, qPrintable(out));
        for (int m = 0; m < 8; ++m) {
            const QString row = r.out.value(header + 1 + m).simplified();
            const QString port = QStringLiteral("COM%1").arg(m + 1);
            if (m == 4) {
                QVERIFY2(row.startsWith(port + QLatin1String(" KESTRALIN+ failed at line 17: the equipment rejected the command (NAK) ")),
                         qPrintable(row));
                // Its own old contents, up to the write that failed.
                QCOMPARE(fleet.Meter(m).Memory(), Applied(old[m], sent, 10));
                QVERIFY(!fleet.Meter(m).Commands().contains("*RST"));
            } else {
                QVERIFY2(row.startsWith(port + QLatin1String(" KESTRALIN+ sent and verified ")), qPrintable(row));
                QCOMPARE(fleet.Meter(m).Memory(), Applied(old[m], sent));
                QCOMPARE(fleet.Meter(m).Commands().last(), QByteArray("*RST"));
            }
            QFile log(m_dir.filePath(QStringLiteral("logs/") + PortLogFileName(port)));
            QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
            const QByteArray text = log.readAll();
            QVERIFY(text.contains(m == 4 ? "error at: " : "sent to remote equipment"));
            QVERIFY(text.contains("equipment backed up to "));
        }
        // Not a terminal: one plain line as each meter starts and ends.
        QCOMPARE(r.out.filter(QStringLiteral(": send started")).size(), 8);
    }

    void detectReceiveAndPortLimit()
    {
        QList<EmulatorOptions> options(3);
        options[1].modelName = "QUARTEL-3S";
        options[1].versionText = "2.10";
        QString error;
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        const QString map = fleet.PortSpec();

        const CliRun detected = run({QStringLiteral("--ports"), map, QStringLiteral("fleet"), QStringLiteral("detect")});
        QCOMPARE(detected.exitCode, 0);
        QCOMPARE(detected.out, QStringList({QStringLiteral("COM1\t%1\tKESTRALIN+\t3.39").arg(fleet.Meter(0).DevicePath()),
                                            QStringLiteral("COM2\t%1\tQUARTEL-3S\t2.10").arg(fleet.Meter(1).DevicePath()),
                                            QStringLiteral("COM3\t%1\tKESTRALIN+\t3.39").arg(fleet.Meter(2).DevicePath())}));

        const CliRun json = run({QStringLiteral("--ports"), map, QStringLiteral("fleet"), QStringLiteral("detect"), QStringLiteral("--json")});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray list = QJsonDocument::fromJson(json.out.join(QLatin1Char('\n')).toUtf8()).array();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[1].toObject().value(QStringLiteral("model")).toString(), QStringLiteral("QUARTEL-3S"));
        QCOMPARE(list[2].toObject().value(QStringLiteral("device")).toString(), fleet.Meter(2).DevicePath());

        // The table from the environment, limited by names.
        fleet.Meter(1).ClearCommands();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QProcess process;
        env.insert(QStringLiteral("KESTRALIN_PORTS"), map);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(CliPath(), {QStringLiteral("fleet"), QStringLiteral("receive"), QStringLiteral("into"),
                                  QStringLiteral("--ports"), QStringLiteral("com3,COM1")});
        QVERIFY(process.waitForFinished(CliProcessWaitMs));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("into/COM1_KESTRALIN+.pro"))));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("into/COM3_KESTRALIN+.pro"))));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("into/COM2_QUARTEL-3S.pro"))));
        QVERIFY(fleet.Meter(1).Commands().isEmpty()); // COM2 was not even asked

        // Again: nothing is replaced.
        const CliRun again = run({QStringLiteral("--ports"), map, QStringLiteral("fleet"), QStringLiteral("receive"), QStringLiteral("into")});
        QCOMPARE(again.exitCode, 0);
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("into/COM1_KESTRALIN+-1.pro"))));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("into/COM2_QUARTEL-3S.pro"))));
        FileLines lines;
        QVERIFY(ReadProFile(m_dir.filePath(QStringLiteral("into/COM2_QUARTEL-3S.pro")), lines).ok);
        QCOMPARE(lines.size(), 78);
    }

    void interruptStopsEveryMeter_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
#ifdef SIGHUP
        QTest::newRow("SIGHUP (the terminal went away)") << int(SIGHUP);
#endif
    }

    // Ctrl+C while the meters work: each meter ends "stopped" in the table
    // and in its log, the summary is printed, and no lock file is left.
    void interruptStopsEveryMeter()
    {
#ifdef _WIN32
        QSKIP("POSIX only: signals (SIGINT, SIGTERM, SIGHUP) are how a POSIX shell stops a program");
#else
        QFETCH(int, signal);
        // Both meters go quiet during the backup, so they are still at work
        // when the signal comes.
        QList<EmulatorOptions> options(2);
        QString error;
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("1:silent-after=4"), &options, &error));
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("2:silent-after=4"), &options, &error));
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        QVERIFY(run({QStringLiteral("new"), QStringLiteral("stop.pro")}).exitCode == 0);
        QTemporaryDir locks;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRALIN_LOCK_DIR"), locks.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir.path());
        process.start(CliPath(), {QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"), QStringLiteral("send"),
                                  QStringLiteral("stop.pro"), QStringLiteral("--log-dir"), QStringLiteral("stop-logs")});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        while (out.count(": send started") < 2 && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            out += process.readAllStandardOutput();
        }
        QCOMPARE(out.count(": send started"), 2);
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(CliProcessWaitMs));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Interrupted, as every command is: 128 and the signal (a hang-up
        // ends as SIGTERM does); the meters stopped, not failed.
        QCOMPARE(process.exitCode(), 128 + (signal == SIGHUP ? SIGTERM : signal));
        QVERIFY(process.readAllStandardError().contains("interrupted: 0 of 2 meter(s) done, 2 stopped"));
        const QStringList lines = LinesOf(out);
        QVERIFY2(lines.contains(QStringLiteral("0 of 2 meter(s) done, 2 stopped; logs in ") +
                                QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("stop-logs")))),
                 out.constData());
        for (const QString& port : {QStringLiteral("COM1"), QStringLiteral("COM2")}) {
            QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^%1 +KESTRALIN\\+ +stopped ").arg(port))).size() == 1,
                     out.constData());
            QFile log(m_dir.filePath(QStringLiteral("stop-logs/") + PortLogFileName(port)));
            QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
            QVERIFY(log.readAll().contains("Tools: send data exit at "));
        }
        QCOMPARE(QDir(locks.path()).entryList(QDir::Files), QStringList());
#endif
    }

    void demoFleet()
    {
        const CliRun made = run({QStringLiteral("new"), QStringLiteral("demo.pro")});
        QCOMPARE(made.exitCode, 0);
        const CliRun r = run({QStringLiteral("--demo-fleet"), QStringLiteral("3"), QStringLiteral("fleet"), QStringLiteral("send"),
                              QStringLiteral("demo.pro"), QStringLiteral("--log-dir"), QStringLiteral("demo-logs")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("3 of 3 meter(s) done; logs in ") + QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("demo-logs")))),
                 qPrintable(r.out.join(QLatin1Char('\n'))));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no action") << QStringList {"fleet"} << 2 << "missing ACTION";
        QTest::newRow("unknown action") << QStringList {"fleet", "program"} << 2 << "unknown fleet action 'program'";
        QTest::newRow("send without file") << QStringList {"fleet", "send"} << 2 << "fleet send needs FILE";
        QTest::newRow("detect with a path") << QStringList {"fleet", "detect", "x"} << 2 << "unexpected argument 'x'";
        QTest::newRow("option of another action") << QStringList {"fleet", "receive", "d", "--only", "points"} << 2
                                                  << "--only does not apply to fleet receive";
        QTest::newRow("file missing") << QStringList {"fleet", "send", "missing.pro"} << 2 << "missing.pro";
        QTest::newRow("bad port name") << QStringList {"--ports", "COM1,COM99", "fleet", "detect"} << 2
                                       << "'COM99' is not a port name";
        QTest::newRow("demo fleet of none") << QStringList {"--demo-fleet", "0", "fleet", "detect"} << 2
                                            << "--demo-fleet needs a number of meters from 1 to 16";
        QTest::newRow("no meter") << QStringList {"--ports", "COM1=/nonexistent/ttyUSB0", "fleet", "detect"} << 1
                                  << "no meter answered";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const CliRun r = run(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    void fastDetectionPrintsTheSameScan()
    {
        QList<EmulatorOptions> options(2);
        options[0].faults.silentAfter = 0;
        QString error;
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        const QString map = QStringLiteral("COM2=%1,COM4=%2").arg(fleet.Meter(0).DevicePath(), fleet.Meter(1).DevicePath());
        const CliRun one = run({QStringLiteral("--ports"), map, QStringLiteral("detect")});
        const CliRun all = run({QStringLiteral("--ports"), map, QStringLiteral("detect"), QStringLiteral("--fast-detection")});
        QCOMPARE(one.exitCode, 0);
        QCOMPARE(all.exitCode, 0);
        QVERIFY(one.out.contains(QStringLiteral("COM4 -> KESTRALIN+ ver3.39")));
        QCOMPARE(all.out, one.out);
    }
};

QTEST_GUILESS_MAIN(CliFleetTest)
#include "cli_fleet_test.moc"
