// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli as a tool one can trust, as a separate process against the
// emulated equipment on a pseudo-terminal: a reply that is not what was
// asked for writes no file, a failed write to standard output is a failed
// run, and SIGHUP in the middle of a send ends it as SIGTERM does.

#include "sim/equipment_emulator.h"
#include "tests/cli_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <signal.h>

class CliTrustTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QStringList onPort(const EquipmentEmulator& equipment, QStringList arguments) const
    {
        arguments.prepend(QStringLiteral("COM1=") + equipment.DevicePath());
        arguments.prepend(QStringLiteral("--ports"));
        return arguments;
    }

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    static EquipmentEmulator* Started(EquipmentEmulator* equipment)
    {
        QString error;
        if (!equipment->Start(&error))
            qFatal("emulator: %s", qPrintable(error));
        return equipment;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(RunCli({QStringLiteral("new"), QStringLiteral("sent.pro")}, m_dir.path()).exitCode, 0);
    }

    void badRepliesWriteNoFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a digit short") << int(ReplyFault::DigitShort)
                                       << QStringLiteral("configuration not read: the reply had 43 hexadecimal digits, 44 were asked for");
        QTest::newRow("lower-case hex") << int(ReplyFault::LowerCase)
                                        << QStringLiteral("hexadecimal digits come in upper case");
        QTest::newRow("ACK, then no reply") << int(ReplyFault::NoReply) << QStringLiteral("configuration not read: no reply");
    }

    // Every read bent: the Receive fails with the reason, and no file is written.
    void badRepliesWriteNoFile()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        EmulatorOptions options;
        options.faults.replyFault = ReplyFault(fault);
        EquipmentEmulator equipment(options);
        Started(&equipment);
        QFile::remove(path("bent.pro"));
        const CliRun run = RunCli(onPort(equipment, {QStringLiteral("receive"), QStringLiteral("bent.pro")}), m_dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.join(QLatin1Char('\n')).contains(reason) || run.err.contains(reason),
                 qPrintable(run.out.join(QLatin1Char('\n')) + run.err));
        QVERIFY(!QFile::exists(path("bent.pro")));
        QVERIFY(!run.out.contains(QStringLiteral("received data from remote equipment")));
    }

    void fullDiskIsAFailedRun_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("send") << QStringLiteral("send");
        QTest::newRow("receive") << QStringLiteral("receive");
    }

    // The log goes to standard output; when it cannot be written, the run
    // fails and standard error says why, as coreutils do.
    void fullDiskIsAFailedRun()
    {
        QFETCH(QString, command);
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        EquipmentEmulator equipment;
        Started(&equipment);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(CliPath(), onPort(equipment, {command, command == QLatin1String("send") ? QStringLiteral("sent.pro")
                                                                                              : QStringLiteral("full.pro")}));
        const CliRun run = FinishCliRun(process);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("kestralin-cli: write error: No space left on device")), qPrintable(run.err));
    }

    // Standard output closed by the caller (`>&-`): the serial device must
    // not take its descriptor, or the log would go to the meter. The run
    // fails on its first write, and the meter hears only commands.
    void closedOutputNeverReachesTheMeter()
    {
#ifdef Q_OS_WIN
        QSKIP("POSIX by nature: a closed descriptor number is reused by the next open; Windows handles are not");
#endif
        if (!QFile::exists(QStringLiteral("/bin/sh")))
            QSKIP("closing a child's standard output takes a POSIX shell");
        EquipmentEmulator equipment;
        Started(&equipment);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        QStringList arguments = onPort(equipment, {QStringLiteral("send"), QStringLiteral("sent.pro")});
        arguments.prepend(CliPath());
        process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-")} + arguments);
        const CliRun run = FinishCliRun(process);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("kestralin-cli: write error: Bad file descriptor")), qPrintable(run.err));
        const QList<QByteArray> commands = equipment.Commands();
        QVERIFY(!commands.isEmpty());
        for (const QByteArray& command : commands)
            QVERIFY2(command.startsWith('*'), command.constData());
    }

    // A reader that stops reading (`| head`) is no failure of the run.
    void readerThatLeavesIsNoFailure()
    {
        EquipmentEmulator equipment;
        Started(&equipment);
        QProcess process;
        QProcess head;
        process.setWorkingDirectory(m_dir.path());
        process.setStandardOutputProcess(&head);
        head.start(QStringLiteral("head"), {QStringLiteral("-n"), QStringLiteral("1")});
        process.start(CliPath(), onPort(equipment, {QStringLiteral("receive"), QStringLiteral("headed.pro")}));
        QVERIFY(head.waitForFinished(CliProcessWaitMs));
        const CliRun run = FinishCliRun(process);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.err.contains(QLatin1String("write error")), qPrintable(run.err));
        QVERIFY(QFile::exists(path("headed.pro")));
    }

    void hangUpEndsASendAsTerminateDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP (the terminal went away)") << int(SIGHUP);
    }

    // A send on a slow line, ended half-way: SIGHUP gives what SIGTERM
    // gives (its exit, and no write after the signal but the one under way).
    void hangUpEndsASendAsTerminateDoes()
    {
        QFETCH(int, signal);
        struct Ending {
            QProcess::ExitStatus status;
            int code;
            int writesAfter;
        };
        const auto endWith = [this](int which) {
            EmulatorOptions options;
            options.faults.wirePacing = true;
            options.faults.replyDelayMs = 0;
            EquipmentEmulator equipment(options);
            Started(&equipment);
            QProcess process;
            process.setWorkingDirectory(m_dir.path());
            process.start(CliPath(), onPort(equipment, {QStringLiteral("send"), QStringLiteral("sent.pro"),
                                                        QStringLiteral("--no-backup"), QStringLiteral("--no-verify")}));
            // The access code and ten memory writes have gone out.
            if (!process.waitForStarted() || !equipment.WaitForCommands(11, CliProcessWaitMs))
                return Ending {QProcess::CrashExit, -2, -1};
            ::kill(pid_t(process.processId()), which);
            const int atSignal = int(equipment.Commands().size());
            const CliRun run = FinishCliRun(process);
            QTest::qWait(300); // anything still on its way arrives
            return Ending {process.exitStatus(), run.exitCode, int(equipment.Commands().size()) - atSignal};
        };
        const Ending terminate = endWith(SIGTERM);
        QVERIFY(terminate.code != -2);
        const Ending ending = signal == SIGTERM ? terminate : endWith(signal);
        QVERIFY(ending.code != -2);
        QCOMPARE(ending.status, terminate.status);
        QCOMPARE(ending.code, terminate.code);
        QVERIFY2(ending.writesAfter <= 1, qPrintable(QString::number(ending.writesAfter)));
        QVERIFY(ending.code != 0); // a send cut short never reports success
    }
};

QTEST_GUILESS_MAIN(CliTrustTest)
#include "cli_trust_test.moc"
