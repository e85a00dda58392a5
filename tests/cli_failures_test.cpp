// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli's commands against each cause of failure a user meets: the
// exit status follows the one rule (1 the equipment or the work failed, 2 a
// usage or file error) and standard error names the cause, also when
// standard output goes elsewhere.

#include "sim/equipment_emulator.h"
#include "tests/cli_process.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class CliFailuresTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    EquipmentEmulator m_meter;
    EquipmentEmulator m_refusing{refusingOptions()}; // NAKs the fifth memory write
    int m_lockFd = -1;

    static EmulatorOptions refusingOptions()
    {
        EmulatorOptions options;
        options.faults.nakAtWrite = 5;
        return options;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_meter.Start(&error), qPrintable(error));
        QVERIFY2(m_refusing.Start(&error), qPrintable(error));
        // Another program holds the meter's port.
        m_lockFd = ::open(QFile::encodeName(m_meter.DevicePath()).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(m_lockFd >= 0);
        QVERIFY(::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0);
        QCOMPARE(RunCli({QStringLiteral("new"), QStringLiteral("good.pro")}, m_dir.path()).exitCode, 0);
    }

    void cleanupTestCase()
    {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_meter.Stop();
        m_refusing.Stop();
    }

    void commandFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("named"); // each must be on standard error

        const QStringList noMeter{QStringLiteral("--ports"), QStringLiteral("COM2=/dev/null")};
        const QStringList busy{QStringLiteral("--ports"), QStringLiteral("COM3=") + m_meter.DevicePath()};
        const QStringList missing{QStringLiteral("--ports"), QStringLiteral("COM5=/dev/kestralin-no-such-tty")};
        struct Equipment {
            const char* command;
            QStringList arguments;
        };
        const Equipment equipmentCommands[] = {
            {"detect", {}},
            {"send", {QStringLiteral("good.pro")}},
            {"receive", {QStringLiteral("got.pro")}},
            {"monitor", {QStringLiteral("--ticks"), QStringLiteral("1")}},
            {"verify", {QStringLiteral("good.pro")}},
        };
        for (const Equipment& e : equipmentCommands) {
            const QStringList command = QStringList{QLatin1String(e.command)} + e.arguments;
            QTest::addRow("%s: no meter", e.command)
                << noMeter + command << 1
                << QStringList{QStringLiteral("no equipment found on COM2"),
                               QStringLiteral("COM2 (/dev/null): not available: not a serial device")};
            QTest::addRow("%s: busy port", e.command)
                << busy + command << 1
                << QStringList{QStringLiteral("no equipment found"), QStringLiteral("COM3 (") + m_meter.DevicePath(),
                               QStringLiteral("busy")};
            QTest::addRow("%s: missing device", e.command)
                << missing + command << 1
                << QStringList{QStringLiteral("no equipment found"),
                               QStringLiteral("COM5 (/dev/kestralin-no-such-tty): not available: the device does not exist")};
        }

        // The meter refuses a line half-way.
        QTest::newRow("send: a line refused")
            << QStringList{QStringLiteral("--ports"), QStringLiteral("COM4=") + m_refusing.DevicePath(), QStringLiteral("send"),
                           QStringLiteral("good.pro")}
            << 1 << QStringList{QStringLiteral("kestralin-cli send: good.pro not sent completely: line 12 of 78 failed: COM4 (")
                                    + m_refusing.DevicePath() + QStringLiteral("): the equipment rejected the command (NAK)")};

        // Files that cannot be read or written: said before any equipment is used.
        QTest::newRow("send: unreadable file") << QStringList{QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("gone.pro")}
                                               << 2 << QStringList{QStringLiteral("\"gone.pro\": No such file or directory")};
        QTest::newRow("send: a folder") << QStringList{QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral(".")}
                                        << 2 << QStringList{QStringLiteral("it is a folder")};
        QTest::newRow("verify: unreadable file")
            << QStringList{QStringLiteral("--demo"), QStringLiteral("verify"), QStringLiteral("gone.pro")} << 2
            << QStringList{QStringLiteral("\"gone.pro\": No such file or directory")};
        QTest::newRow("diff: unreadable file")
            << QStringList{QStringLiteral("diff"), QStringLiteral("good.pro"), QStringLiteral("gone.pro")} << 2
            << QStringList{QStringLiteral("\"gone.pro\": No such file or directory")};
        QTest::newRow("show: unreadable file") << QStringList{QStringLiteral("show"), QStringLiteral("gone.pro")} << 2
                                               << QStringList{QStringLiteral("\"gone.pro\": No such file or directory")};
        QTest::newRow("receive: unwritable file")
            << QStringList{QStringLiteral("--demo"), QStringLiteral("receive"), QStringLiteral("no/such/got.pro")} << 2
            << QStringList{QStringLiteral("cannot save no/such/got.pro: the folder")};
        QTest::newRow("new: unwritable file") << QStringList{QStringLiteral("new"), QStringLiteral("no/such/x.pro")} << 2
                                              << QStringList{QStringLiteral("no/such/x.pro\"")};

        // A bad option, for every command.
        for (const char* command : {"detect", "send", "receive", "monitor", "ports", "show", "new", "verify", "diff", "backups"})
            QTest::addRow("%s: bad option", command)
                << QStringList{QLatin1String(command), QStringLiteral("--bogus"), QStringLiteral("good.pro")} << 2
                << QStringList{QStringLiteral("kestralin-cli %1: unknown option '--bogus'").arg(QLatin1String(command)),
                               QStringLiteral("--help")};
    }

    void commandFails()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, named);
        const CliRun r = RunCli(arguments, m_dir.path());
        QCOMPARE(r.exitCode, exitCode);
        for (const QString& part : named)
            QVERIFY2(r.err.contains(part), qPrintable(QStringLiteral("'%1' not in: %2").arg(part, r.err)));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("got.pro"))));
    }
};

QTEST_GUILESS_MAIN(CliFailuresTest)
#include "cli_failures_test.moc"
