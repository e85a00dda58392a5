// kestralin-cli monitor as a separate process, against the emulated equipment
// on a pseudo-terminal, without equipment, interrupted, and with bad arguments.

#include "sim/equipment_emulator.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr int ProcessWaitMs = 120000;

QStringList linesOf(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString cliPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/kestralin-cli");
}

const QString AnsweredLine = QStringLiteral("Freq1: ???\tFreq2: ---");

} // namespace

class CliMonitorTest : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QStringList out;
        QString err;
    };

    static Run run(const QStringList& arguments)
    {
        QProcess process;
        process.start(cliPath(), arguments);
        Run result;
        if (!process.waitForFinished(ProcessWaitMs)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = linesOf(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private slots:
    void ticksOnEmulatedEquipment()
    {
        EquipmentEmulator emulator;
        QString error;
        QVERIFY2(emulator.Start(&error), qPrintable(error));
        const Run r = run({QStringLiteral("--ports"), QStringLiteral("COM3=") + emulator.DevicePath(),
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

    void withoutEquipment()
    {
        // The test environment's port table is empty.
        const Run r = run({QStringLiteral("monitor"), QStringLiteral("--ticks"), QStringLiteral("1")});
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
    }

    void interruptStopsCleanly()
    {
        QFETCH(int, signal);
        QProcess process;
        process.start(cliPath(), {QStringLiteral("--demo"), QStringLiteral("monitor")});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        while (!out.contains(AnsweredLine.toUtf8()) && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            out += process.readAllStandardOutput();
        }
        QVERIFY(out.contains(AnsweredLine.toUtf8()));
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(ProcessWaitMs));
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(linesOf(out).last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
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
        const Run r = run(QStringList{QStringLiteral("monitor")} + arguments);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith(QLatin1String("kestralin-cli monitor: ")));
    }
};

QTEST_GUILESS_MAIN(CliMonitorTest)
#include "cli_monitor_test.moc"
