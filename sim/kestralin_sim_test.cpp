// The kestralin-sim executable: its first output line, its options and its
// dumps at exit.

#include "link/port_table.h"
#include "link/protocol.h"
#include "link/serial_port.h"

#include <QFile>
#include <QProcess>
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

    void helpNamesEveryOption()
    {
        QProcess process;
        process.start(QStringLiteral(KESTRALIN_SIM_PATH), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(5000));
        const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
        for (const char* option : {"--model", "--version-text", "--register", "--pro", "--memory", "--dump-memory",
                                   "--dump-commands", "--nak-at-write", "--silent-after", "--garbage-after",
                                   "--no-line-end", "--reply-delay", "--wire-pacing", "--xon-interval",
                                   "--cooked-line", "*?E2PAAAACCC", "*NAM <model>"})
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
        QTest::newRow("missing profile") << QStringList {"--pro", "/nonexistent/x.pro"} << 2 << "/nonexistent/x.pro";
        QTest::newRow("unknown option") << QStringList {"--bogus"} << 2 << "unknown option '--bogus'";
        QTest::newRow("register") << QStringList {"--register", "12345"} << 2 << "--register";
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
