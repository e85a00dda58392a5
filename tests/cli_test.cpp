// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli's equipment commands, run as a separate process: the demo
// equipment in-process, an empty port table, bad arguments.

#include "tests/cli_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    CliRun run(const QStringList& arguments) { return RunCli(arguments, m_dir.path()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(CliPath()));
        // Stands for a device such as /dev/null: never replaced by a file.
#ifndef _WIN32
        QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.pro"))).constData(), 0600) == 0);
#endif
        QCOMPARE(run({ QStringLiteral("new"), QStringLiteral("default.pro") }).exitCode, 0);
    }

    void demoDetect()
    {
        const CliRun r = run({ QStringLiteral("--demo"), QStringLiteral("detect") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.mid(0, 4), QStringList({ QStringLiteral("Detecting equipment and COM port"),
                                                QStringLiteral("COM1 not available"),
                                                QStringLiteral("COM2 not available"),
                                                QStringLiteral("COM3 -> KESTRALIN ver3.40") }));
        QCOMPARE(r.out.mid(4), QStringList());
        QCOMPARE(r.err, QString());
    }

    void lineBreakEntryPrintsAsTwoLines()
    {
        // An older meter on a separate emulator process: the C-band notice is
        // one log entry holding a line break, printed as two lines.
        QProcess sim;
        sim.start(ProgramPath(QStringLiteral("kestralin-sim")),
                  { QStringLiteral("--version-text"), QStringLiteral("3.39") });
        QVERIFY(sim.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
        const QString device = QString::fromUtf8(sim.readLine()).trimmed();
        QVERIFY(!device.isEmpty());
        const CliRun r = run({ QStringLiteral("--ports"), QStringLiteral("COM1=") + device, QStringLiteral("detect") });
        StopProgram(sim);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringList({ QStringLiteral("Detecting equipment and COM port"),
                                      QStringLiteral("COM1 -> KESTRALIN+ ver3.39"),
                                      QStringLiteral("The equipment version must be upgraded if C-Band option is needed."),
                                      QStringLiteral("Please, contact with your distributor.") }));
    }

    void receiveWithFailedReadsWritesNoFile()
    {
        // The meter falls silent at detection point 7 (after the scan's two
        // queries and access code, the access code, the configuration and
        // points 0 to 6): nothing is saved, and the reason names the blocks.
        QProcess sim;
        sim.start(ProgramPath(QStringLiteral("kestralin-sim")),
                  { QStringLiteral("--silent-after"), QStringLiteral("12") });
        QVERIFY(sim.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
        const QString device = QString::fromUtf8(sim.readLine()).trimmed();
        const CliRun r = run({ QStringLiteral("--ports"), QStringLiteral("COM1=") + device, QStringLiteral("receive"),
                               QStringLiteral("half.pro") });
        StopProgram(sim);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("half.pro"))));
        QVERIFY2(r.err.contains(QLatin1String("half.pro not written: the equipment did not answer the reads of the "
                                              "detection points, text messages (read 9 of 69 was the first to fail)")),
                 qPrintable(r.err));
    }

    void demoReceiveThenSend()
    {
        const CliRun received = run({ QStringLiteral("--demo"), QStringLiteral("receive"), QStringLiteral("x.pro") });
        QCOMPARE(received.exitCode, 0);
        QVERIFY(received.out.first().startsWith(QLatin1String("Tools: receive data started at ")));
        QVERIFY(received.out.contains(QStringLiteral("loading configuration data...")));
        QVERIFY(received.out.contains(QStringLiteral("received data from remote equipment")));
        QCOMPARE(received.out.filter(QRegularExpression(QStringLiteral("^\\*E2P[0-9A-F]+$"))).size(), 69);
        QCOMPARE(received.out.last(), QStringLiteral("file saved as x.pro"));

        QFile file(m_dir.filePath(QStringLiteral("x.pro")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 79); // 78 lines, each ended by CR LF
        QVERIFY(lines.at(1).startsWith("# x.pro created at "));
        QCOMPARE(lines.at(77), QByteArray("# End of file x.pro\r"));

        const CliRun sent = run({ QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("x.pro") });
        QCOMPARE(sent.exitCode, 0);
        QCOMPARE(sent.out.first(), QStringLiteral("open file x.pro"));
        QCOMPARE(sent.out.filter(QRegularExpression(QStringLiteral(" OK$"))).size(), 78);
        QVERIFY(sent.out.contains(QStringLiteral("x.pro sent to remote equipment")));
        QVERIFY(sent.out.contains(QStringLiteral("processed 69 data lines of 78")));
        QVERIFY(sent.out.last().startsWith(QLatin1String("Tools: send data exit at ")));
    }

    void withoutEquipment_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errorText");
        // Standard error says why, also when standard output goes nowhere;
        // receive loaded nothing, so it claims no defaults were used.
        const QString none = QStringLiteral("no equipment found on COM1 to COM16");
        const QString noPort = QStringLiteral("no serial port is present or mapped (see --ports and KESTRALIN_PORTS)");
        QTest::newRow("detect finds nothing") << QStringList { QStringLiteral("detect") } << 1
                                              << QStringLiteral("kestralin-cli detect: %1\nkestralin-cli detect: %2\n").arg(none, noPort);
        QTest::newRow("receive writes nothing")
            << QStringList { QStringLiteral("receive"), QStringLiteral("nothing.pro") } << 1
            << QStringLiteral("kestralin-cli receive: %1; nothing was received and nothing.pro was not written\n"
                              "kestralin-cli receive: %2\n").arg(none, noPort);
        QTest::newRow("send sends nothing")
            << QStringList { QStringLiteral("send"), QStringLiteral("default.pro") } << 1
            << QStringLiteral("kestralin-cli send: %1; nothing was sent\nkestralin-cli send: %2\n").arg(none, noPort);
    }

    void withoutEquipment()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, errorText);
        // The test environment's port table is empty.
        const CliRun r = run(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out.filter(QStringLiteral(" not available")).size(), 16);
        QCOMPARE(r.err, errorText);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("nothing.pro"))));
    }

    void sendOfAnUnreadableFile()
    {
        const CliRun r = run({ QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("missing.pro") });
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(QLatin1String("kestralin-cli send: ")) && r.err.contains(QLatin1String("missing.pro")),
                 qPrintable(r.err));
    }

    void ports()
    {
        const CliRun r = run({ QStringLiteral("--ports"), QStringLiteral("COM10=/dev/ttyACM7,COM2=/dev/ttyUSB4"),
                               QStringLiteral("ports") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringList({ QStringLiteral("COM2\t/dev/ttyUSB4"), QStringLiteral("COM10\t/dev/ttyACM7") }));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("environment"); // KESTRALIN_PORTS for the run
        QTest::addColumn<QString>("errorStart");
        const QByteArray none; // the test's own (empty) table
        QTest::newRow("send without FILE") << QStringList { QStringLiteral("send") } << none
                                           << QStringLiteral("kestralin-cli send: missing FILE\n");
        QTest::newRow("detect with an argument") << QStringList { QStringLiteral("detect"), QStringLiteral("x") } << none
                                                 << QStringLiteral("kestralin-cli detect: unexpected argument 'x'\n");
        QTest::newRow("bad port map") << QStringList { QStringLiteral("--ports"), QStringLiteral("LPT1=/dev/lp0"),
                                                       QStringLiteral("detect") }
                                      << none << QStringLiteral("kestralin-cli detect: --ports: 'LPT1' is not a port name");
        QTest::newRow("bad KESTRALIN_PORTS") << QStringList { QStringLiteral("detect") } << QByteArray("COM1")
                                             << QStringLiteral("kestralin-cli detect: KESTRALIN_PORTS: 'COM1' has no '='");
        QTest::newRow("--demo with --ports") << QStringList { QStringLiteral("--demo"), QStringLiteral("--ports"),
                                                              QStringLiteral("COM1=/dev/null"), QStringLiteral("ports") }
                                             << none << QStringLiteral("kestralin-cli ports: --demo maps");
        QTest::newRow("receive into a missing folder")
            << QStringList { QStringLiteral("--demo"), QStringLiteral("receive"), QStringLiteral("no/such/x.pro") } << none
            << QStringLiteral("kestralin-cli receive: cannot save no/such/x.pro: the folder ");
        // Said before the transfer, and a device is never replaced by a file.
#ifndef _WIN32 // Windows has no FIFOs
        QTest::newRow("receive onto a pipe")
            << QStringList { QStringLiteral("--demo"), QStringLiteral("receive"), QStringLiteral("pipe.pro") } << none
            << QStringLiteral("kestralin-cli receive: cannot save pipe.pro: it is not a regular file\n");
#endif
        QTest::newRow("receive an empty name")
            << QStringList { QStringLiteral("--demo"), QStringLiteral("receive"), QString() } << none
            << QStringLiteral("kestralin-cli receive: FILE is empty\n");
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, environment);
        QFETCH(QString, errorStart);
        const QByteArray testTable = qgetenv("KESTRALIN_PORTS");
        if (!environment.isNull())
            qputenv("KESTRALIN_PORTS", environment);
        const CliRun r = run(arguments);
        qputenv("KESTRALIN_PORTS", testTable);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(errorStart), qPrintable(r.err));
    }

    void sendOfAPartialFileWarns()
    {
        // The file ends after its configuration line: only the configuration
        // goes out, the meter keeps its points and messages, and the tool
        // says so; --defaults sends the defaults for the rest.
        QVERIFY(run({ QStringLiteral("new"), QStringLiteral("full.pro") }).exitCode == 0);
        QFile full(m_dir.filePath(QStringLiteral("full.pro")));
        QVERIFY(full.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = full.readAll().split('\n');
        QFile cut(m_dir.filePath(QStringLiteral("cut.pro")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(lines.mid(0, 7).join('\n') + '\n');
        cut.close();

        const CliRun r = run({ QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("cut.pro") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QStringLiteral("kestralin-cli send: cut.pro holds only the configuration: the meter's "
                                       "detection points and text messages are kept (--defaults sends the "
                                       "defaults for the rest)\n"));
        QVERIFY(r.out.contains(QStringLiteral("cut.pro holds only the configuration: the meter's detection points "
                                              "and text messages are kept")));
        // Read back by default: the verify lines follow the count.
        QCOMPARE(r.out.at(r.out.size() - 4), QStringLiteral("processed 1 data lines of 8"));
        QCOMPARE(r.out.at(r.out.size() - 2), QStringLiteral("verified: 1 records read back as sent"));

        const CliRun defaults = run({QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("--defaults"),
                                     QStringLiteral("cut.pro")});
        QCOMPARE(defaults.exitCode, 0);
        QCOMPARE(defaults.err, QStringLiteral("kestralin-cli send: cut.pro holds no detection points and no text "
                                              "messages; the defaults are sent in their place\n"));
        QCOMPARE(defaults.out.at(defaults.out.size() - 4), QStringLiteral("processed 69 data lines of 78"));

        const CliRun whole = run({ QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("full.pro") });
        QCOMPARE(whole.exitCode, 0);
        QCOMPARE(whole.err, QString());
    }

    // A file with no profile in it (an empty file, random bytes, a mistyped
    // name) is not sent: the meter would get the whole default profile.
    void sendOfAFileWithoutProfileData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("random bytes") << QByteArray("\x8f\x01q\xe9\r\n\x7fZ\x13send *E2P1F\n\xff\xfe", 21);
        QTest::newRow("comments only") << QByteArray("# site notes\r\n# to follow\r\n");
    }
    void sendOfAFileWithoutProfileData()
    {
        QFETCH(QByteArray, bytes);
        QFile file(m_dir.filePath(QStringLiteral("nothing.pro")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const CliRun refused = run({ QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("nothing.pro") });
        QCOMPARE(refused.exitCode, 2);
        // The opened file's own warning comes first.
        QVERIFY2(refused.err.endsWith(QStringLiteral("kestralin-cli send: nothing.pro holds no profile data; nothing was sent\n")),
                 qPrintable(refused.err));
        QVERIFY(refused.out.filter(QStringLiteral("Detecting")).isEmpty());

        // On purpose: the default profile goes out, and the tool says so.
        const CliRun sent = run({ QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("--defaults"),
                                  QStringLiteral("nothing.pro") });
        QCOMPARE(sent.exitCode, 0);
        QVERIFY2(sent.err.endsWith(QStringLiteral("kestralin-cli send: nothing.pro holds no configuration and no "
                                                  "detection points and no text messages; the defaults are sent in "
                                                  "their place\n")),
                 qPrintable(sent.err));
        QVERIFY(sent.out.contains(QStringLiteral("processed 69 data lines of 78")));
    }

    // A link that leads nowhere cannot be saved to: refused before the
    // transfer, and the link stays.
    void receiveOntoALinkLoop()
    {
#ifdef _WIN32
        QSKIP("POSIX only: a symbolic link that leads to itself; a Windows shortcut is an ordinary file");
#endif
        const QString loop = m_dir.filePath(QStringLiteral("loop.pro"));
        QVERIFY(QFile::link(loop, loop));
        const CliRun r = run({ QStringLiteral("--demo"), QStringLiteral("receive"), QStringLiteral("loop.pro") });
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QStringLiteral("kestralin-cli receive: cannot save loop.pro: too many levels of symbolic "
                                       "links (the link points to itself or round in a loop)\n"));
        QVERIFY(r.out.isEmpty());
        QVERIFY(QFileInfo(loop).isSymLink());
        QCOMPARE(QFileInfo(loop).symLinkTarget(), loop);
    }

    void readerGoneDoesNotStopTheTransfer()
    {
        // `kestralin-cli receive x.pro | head -1`: the log's reader leaves
        // early, the receive still ends and saves.
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(CliPath(), { QStringLiteral("--demo"), QStringLiteral("receive"), QStringLiteral("piped.pro") });
        QVERIFY(process.waitForStarted());
        process.closeReadChannel(QProcess::StandardOutput);
        QVERIFY(process.waitForFinished(CliProcessWaitMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("piped.pro"))).isFile());
    }

    void fileNamedLikeAnOption()
    {
        // After "--" even the tool's own options are file names.
        const CliRun made = run({ QStringLiteral("new"), QStringLiteral("--"), QStringLiteral("--demo") });
        QCOMPARE(made.exitCode, 0);
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("--demo"))).isFile());
        const CliRun sent = run({ QStringLiteral("send"), QStringLiteral("--"), QStringLiteral("--demo") });
        QCOMPARE(sent.exitCode, 1); // no equipment in the test's port table
        QCOMPARE(sent.out.first(), QStringLiteral("open file --demo"));
    }

    void logEntriesCannotDriveTheTerminal()
    {
        // The first lines of an opened file are logged; their control bytes
        // must reach a terminal as text, not as escape sequences.
        QFile file(m_dir.filePath(QStringLiteral("escape.pro")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# \x1B[2J\x07" "cleared\tscreen\r\n# second\r\n"
                   "send *E2P1F00000101010A0032000101162668290000000305001E14\r\n");
        file.close();
        const CliRun r = run({ QStringLiteral("send"), QStringLiteral("escape.pro") });
        QCOMPARE(r.exitCode, 1); // no equipment in the test's port table
        QCOMPARE(r.out.mid(0, 3), QStringList({ QStringLiteral("open file escape.pro"),
                                                QStringLiteral("# \\x1B[2J\\x07cleared\tscreen"),
                                                QStringLiteral("# second") }));
    }
    // --trace: every command and every reply byte of a Send, in order, with
    // the access code as "**" (a plain Send: no backup reads, no read-back).
    void traceOfASend()
    {
        QVERIFY(run({ QStringLiteral("new"), QStringLiteral("traced.pro") }).exitCode == 0);
        const CliRun r = run({ QStringLiteral("--demo"), QStringLiteral("--trace"), QStringLiteral("trace.txt"),
                               QStringLiteral("send"), QStringLiteral("--no-backup"), QStringLiteral("--no-verify"),
                               QStringLiteral("traced.pro") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        QFile trace(m_dir.filePath(QStringLiteral("trace.txt")));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QByteArray text = trace.readAll();
        // Not in what went over the line; the time column of each line
        // ("10:18:28.758203") may hold the digits by chance.
        QByteArray traffic;
        for (const QByteArray& line : text.split('\n'))
            traffic += line.mid(line.indexOf(' ') + 1) + '\n';
        QVERIFY(!traffic.contains("58203"));
        QVERIFY(!traffic.contains("35 38 32 30 33"));

        // The hex columns, per direction, as one stream each.
        const QRegularExpression burst(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6} COM3 ([<>]) ((?:[0-9A-F*]{2} )*[0-9A-F*]{2})  "));
        QByteArray sent;
        QByteArray received;
        for (const QByteArray& line : text.split('\n')) {
            const QRegularExpressionMatch m = burst.match(QString::fromLatin1(line));
            if (!m.hasMatch())
                continue;
            for (const QString& hex : m.captured(2).split(QLatin1Char(' ')))
                (m.captured(1) == QLatin1String(">") ? sent : received) += hex == QLatin1String("**") ? '*' : char(hex.toInt(nullptr, 16));
        }

        QByteArray commands = "*?NAM\r\n*?VER\r\n******\r\n******\r\n";
        QFile profile(m_dir.filePath(QStringLiteral("traced.pro")));
        QVERIFY(profile.open(QIODevice::ReadOnly));
        int data = 0;
        for (const QByteArray& line : profile.readAll().split('\n')) {
            if (line.startsWith("send ")) {
                commands += line.mid(5).simplified().split(' ').first() + "\r\n";
                ++data;
            }
        }
        QCOMPARE(data, 69);
        commands += "*RST\r\n";
        QCOMPARE(sent, commands);

        // The emulator's XON between commands aside, every reply as it came.
        received.replace("\x11", "");
        QByteArray replies = "\x13\x06*NAM KESTRALIN\r\n\x13\x06*VER 3.40\r\n";
        for (int i = 0; i < 1 + 1 + data + 1; ++i)
            replies += "\x13\x06";
        QCOMPARE(received, replies);
    }

    // A trace that cannot be written is said once; the Send goes on.
    void unwritableTraceDoesNotStopASend()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here (a full disk as a device file is POSIX only)");
        QVERIFY(run({ QStringLiteral("new"), QStringLiteral("full.pro") }).exitCode == 0);
        const CliRun r = run({ QStringLiteral("--demo"), QStringLiteral("send"), QStringLiteral("full.pro"),
                               QStringLiteral("--trace"), QStringLiteral("/dev/full") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QStringLiteral("kestralin-cli: Serial trace \"/dev/full\" cannot be written: "
                                       "No space left on device; tracing stopped\n"));
        QVERIFY(r.out.contains(QStringLiteral("processed 69 data lines of 78")));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "cli_test.moc"
