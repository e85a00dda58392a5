// SPDX-License-Identifier: GPL-3.0-or-later
// The kestralin-sim executable: its first output line, its options and its
// dumps at exit.

#include "link/port_table.h"
#include "link/protocol.h"
#include "link/serial_port.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class KestralinSimTest : public QObject {
    Q_OBJECT

private:
    // Starts the emulator with arguments; its device path, or empty.
    QString Start(QProcess& process, const QStringList& arguments)
    {
        process.start(QStringLiteral(KESTRALIN_SIM_PATH), arguments);
        if (!process.waitForStarted(5000))
            return QString();
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(5000))
                return QString();
        }
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

private slots:
    void modelAnswersAndDumpsAtExit()
    {
#ifdef _WIN32
        QSKIP("POSIX only: kestralin-sim serves its meters on pseudo-terminals, which Windows lacks");
#endif
        QTemporaryDir dir;
        const QString memoryPath = dir.filePath(QStringLiteral("memory.bin"));
        const QString commandsPath = dir.filePath(QStringLiteral("commands.txt"));
        QProcess process;
        const QString device = Start(process, {QStringLiteral("--model"), QStringLiteral("ORVAN"),
                                               QStringLiteral("--version-text"), QStringLiteral("1.05"),
                                               QStringLiteral("--dump-memory"), memoryPath,
                                               QStringLiteral("--dump-commands"), commandsPath});
        QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));

        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM2=") + device, nullptr));
        SerialPort port;
        port.SelectPort(1);
        QVERIFY(port.OpenPort());
        port.ConfigurePort();
        QByteArray reply("*?NAM");
        QVERIFY(port.Query(reply, NamQueryLimit));
        QCOMPARE(ModelNameFromReply(reply), QByteArray("ORVAN"));
        reply = "*?VER";
        QVERIFY(port.Query(reply, NamQueryLimit));
        QCOMPARE(VersionFromReply(reply).number, 1.05f);
        QVERIFY(port.SendCommand("*E2P1800BEEF"));
        port.ClosePort();

        process.terminate();
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QFile commands(commandsPath);
        QVERIFY(commands.open(QIODevice::ReadOnly));
        QCOMPARE(commands.readAll(), QByteArray("*?NAM\n*?VER\n*E2P1800BEEF\n"));
        QFile memory(memoryPath);
        QVERIFY(memory.open(QIODevice::ReadOnly));
        const QByteArray image = memory.readAll();
        QCOMPARE(image.size(), 8192);
        QCOMPARE(image.mid(0x1800, 2), QByteArray("\xBE\xEF"));
    }

    void countRunsOneMeterPerLineWithItsOwnFault()
    {
#ifdef _WIN32
        QSKIP("POSIX only: kestralin-sim serves its meters on pseudo-terminals, which Windows lacks");
#endif
        QTemporaryDir dir;
        const QString commandsPath = dir.filePath(QStringLiteral("commands.txt"));
        QProcess process;
        const QString first = Start(process, {QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--fault"),
                                              QStringLiteral("2:nak-at=1,model=ORVAN"), QStringLiteral("--fault"),
                                              QStringLiteral("3:version=2.10"), QStringLiteral("--dump-commands"),
                                              commandsPath});
        QStringList devices {first};
        while (devices.size() < 3) {
            if (!process.canReadLine() && !process.waitForReadyRead(5000))
                break;
            devices << QString::fromLocal8Bit(process.readLine()).trimmed();
        }
        QCOMPARE(devices.size(), 3);
        QCOMPARE(QSet<QString>(devices.begin(), devices.end()).size(), 3);

        PortTable::SetCurrent(*PortTable::Parse(
            QStringLiteral("COM1=%1,COM2=%2,COM3=%3").arg(devices[0], devices[1], devices[2]), nullptr));
        const QByteArray models[] = {"KESTRALIN+", "ORVAN", "KESTRALIN+"};
        const float versions[] = {3.39f, 3.39f, 2.1f};
        const bool writes[] = {true, false, true};
        for (int m = 0; m < 3; ++m) {
            SerialPort port;
            port.SelectPort(m);
            QVERIFY(port.OpenPort());
            port.ConfigurePort();
            QByteArray reply("*?NAM");
            QVERIFY(port.Query(reply, NamQueryLimit));
            QCOMPARE(ModelNameFromReply(reply), models[m]);
            reply = "*?VER";
            QVERIFY(port.Query(reply, NamQueryLimit));
            QCOMPARE(VersionFromReply(reply).number, versions[m]);
            QCOMPARE(port.SendCommand("*E2P1800BEEF"), writes[m]);
        }

        process.terminate();
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
        // One command log per meter, numbered before the extension.
        for (int m = 1; m <= 3; ++m) {
            QFile commands(dir.filePath(QStringLiteral("commands-%1.txt").arg(m)));
            QVERIFY2(commands.open(QIODevice::ReadOnly), qPrintable(commands.fileName()));
            QCOMPARE(commands.readAll(), QByteArray("*?NAM\n*?VER\n*E2P1800BEEF\n"));
        }
    }

    void helpNamesEveryOption()
    {
        QProcess process;
        process.start(QStringLiteral(KESTRALIN_SIM_PATH), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(5000));
        const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
        for (const char* option : {"--model", "--version-text", "--register", "--pro", "--memory", "--dump-memory",
                                   "--dump-commands", "--nak-at-write", "--silent-after", "--garbage-after",
                                   "--no-line-end", "--reply-delay", "--wire-pacing", "--xon-interval",
                                   "--cooked-line", "--count", "--fault", "nak-at=n", "*?E2PAAAACCC", "*NAM <model>"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("count not a number") << QStringList {"--silent-after", "x"} << 2 << "--silent-after";
        QTest::newRow("nak at write 0") << QStringList {"--nak-at-write", "0"} << 2 << "at least 1";
        QTest::newRow("both memories") << QStringList {"--pro", "a", "--memory", "b"} << 2 << "not both";
        QTest::newRow("missing profile") << QStringList {"--pro", "/nonexistent/x.pro"} << 2
                                         << QDir::toNativeSeparators(QStringLiteral("/nonexistent/x.pro"));
        QTest::newRow("unknown option") << QStringList {"--bogus"} << 2 << "unknown option '--bogus'";
        QTest::newRow("register") << QStringList {"--register", "12345"} << 2 << "--register";
        QTest::newRow("count 0") << QStringList {"--count", "0"} << 2 << "--count";
        QTest::newRow("fault without meter") << QStringList {"--fault", "nak-at=3"} << 2 << "METER:KEY=VALUE";
        QTest::newRow("fault beyond the count") << QStringList {"--count", "2", "--fault", "3:nak-at=1"} << 2 << "1 to 2";
        QTest::newRow("fault key") << QStringList {"--count", "2", "--fault", "1:nack=1"} << 2 << "unknown key 'nack'";
        QTest::newRow("fault value") << QStringList {"--fault", "1:nak-at=0"} << 2 << "nak-at needs a whole number of at least 1";
        QTest::newRow("fault model") << QStringList {"--fault", "1:model=A B"} << 2 << "model needs";
    }

    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QProcess process;
        process.start(QStringLiteral(KESTRALIN_SIM_PATH), arguments);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), exitCode);
        const QString error = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
    }
};

QTEST_APPLESS_MAIN(KestralinSimTest)
#include "kestralin_sim_test.moc"
