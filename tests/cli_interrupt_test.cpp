// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C, SIGTERM and SIGHUP during a single-meter send or receive: the line
// in progress completes, the port and its lock file are released, standard
// error says where it stopped and what the meter holds, and the exit status
// is 128 + the signal.

#include "sim/equipment_emulator.h"
#include "tests/cli_process.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The data lines of the 78 lines a save writes that come before line `line`:
// the configuration (line 7), the points (9 to 24), the messages (26 to 77).
int dataLinesBefore(int line)
{
    int n = 0;
    for (int l = 1; l < line; ++l)
        n += (l == 7 || (l >= 9 && l <= 24) || (l >= 26 && l <= 77)) ? 1 : 0;
    return n;
}

} // namespace

class CliInterruptTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        QCOMPARE(RunCli({QStringLiteral("new"), QStringLiteral("site.pro")}, m_dir.path()).exitCode, 0);
    }

    void interruptedTransfer_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("waitFor"); // a command the meter receives once the transfer is under way
        QTest::addColumn<QString>("said");    // what standard error says, as a pattern
        const QString send = QStringLiteral("^kestralin-cli send: interrupted at line (\\d+) of 78: COM2 holds lines 1 to "
                                            "(\\d+) of site\\.pro; its backup: .+\\.pro\\n$");
        QTest::newRow("send, SIGINT") << "send" << int(SIGINT) << 130 << "*E2P0800" << send;
        QTest::newRow("send, SIGTERM") << "send" << int(SIGTERM) << 143 << "*E2P0800" << send;
#ifdef SIGHUP
        QTest::newRow("send, SIGHUP") << "send" << int(SIGHUP) << 143 << "*E2P0800" << send;
#endif
        QTest::newRow("receive, SIGINT") << "receive" << int(SIGINT) << 130 << "*?E2P0800"
                                         << "^kestralin-cli receive: interrupted at read (\\d+) of 69: nothing was "
                                            "received and got\\.pro was not written\\n$";
    }
    void interruptedTransfer()
    {
#ifdef _WIN32
        QSKIP("POSIX only: signals (SIGINT, SIGTERM, SIGHUP) are how a POSIX shell stops a program");
#else
        QFETCH(QString, command);
        QFETCH(int, signal);
        QFETCH(int, status);
        QFETCH(QString, waitFor);
        QFETCH(QString, said);
        // Paced as a real line, so the transfer is still at work when the signal comes.
        EmulatorOptions options;
        options.faults.wirePacing = true;
        if (command == QLatin1String("receive"))
            options.faults.replyDelayMs = 30; // reads go faster than writes
        EquipmentEmulator equipment(options);
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        QTemporaryDir locks;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRALIN_LOCK_DIR"), locks.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir.path());
        process.start(CliPath(), {QStringLiteral("--ports"), QStringLiteral("COM2=") + equipment.DevicePath(), command,
                                  command == QLatin1String("send") ? QStringLiteral("site.pro") : QStringLiteral("got.pro")});
        QVERIFY(process.waitForStarted());
        const auto underWay = [&] {
            for (const QByteArray& c : equipment.Commands()) {
                if (c.startsWith(waitFor.toUtf8()))
                    return true;
            }
            return false;
        };
        QByteArray out;
        while (!underWay() && process.state() == QProcess::Running) {
            process.waitForReadyRead(5);
            out += process.readAllStandardOutput();
        }
        QVERIFY2(underWay(), out.constData());
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(CliProcessWaitMs));
        out += process.readAllStandardOutput();
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        const QRegularExpressionMatch match = QRegularExpression(said).match(err);
        QVERIFY2(match.hasMatch(), qPrintable(err));
        // The port and its lock are let go.
        QCOMPARE(QDir(locks.path()).entryList(QDir::Files), QStringList());
        QVERIFY(!equipment.Commands().contains("*RST"));
        if (command == QLatin1String("send")) {
            // What the meter holds is what standard error says: the writes of lines 1 to N-1.
            const int stoppedAt = match.captured(1).toInt();
            QCOMPARE(match.captured(2).toInt(), stoppedAt - 1);
            int writes = 0;
            for (const QByteArray& c : equipment.Commands())
                writes += c.startsWith("*E2P") ? 1 : 0;
            QCOMPARE(writes, dataLinesBefore(stoppedAt));
        } else {
            QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("got.pro"))));
        }
#endif
    }
};

QTEST_GUILESS_MAIN(CliInterruptTest)
#include "cli_interrupt_test.moc"
