// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli as a script drives it: check on a table of broken files,
// a profile from standard input, the suggestion after a typo, a value option
// given twice, and a port map's scan naming only its ports.

#include "tests/cli_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class CliScriptingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_good;

    CliRun run(const QStringList& arguments, const QByteArray& input = QByteArray())
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(CliPath(), arguments);
        process.write(input);
        process.closeWriteChannel();
        return FinishCliRun(process);
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The good profile's lines, line `number` (1-based) replaced.
    QByteArray withLine(int number, const QByteArray& line) const
    {
        QList<QByteArray> lines = m_good.split('\n');
        lines[number - 1] = line + '\r';
        return lines.join('\n');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(run({QStringLiteral("new"), QStringLiteral("good.pro")}).exitCode, 0);
        QFile file(m_dir.filePath(QStringLiteral("good.pro")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_good = file.readAll();
    }

    void checkNamesEachDamagedLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        const QList<QByteArray> good = m_good.split('\n');
        // Line 7 is the configuration, 9..24 the points, 26..77 the messages.
        QTest::newRow("whole") << m_good << 0 << QStringList {QStringLiteral("f.pro: OK")};
        QTest::newRow("bad hex digit in a point")
            << withLine(12, good[11].left(20) + "ZZ" + good[11].mid(22).chopped(1)) << 1
            << QStringList {QStringLiteral("f.pro line 12: ")};
        QTest::newRow("a point cut short")
            << withLine(9, good[8].left(30)) << 1 << QStringList {QStringLiteral("f.pro line 9: ")};
        QTest::newRow("a message without its data")
            << withLine(30, "send *E2P1000") + "\r\n" << 1
            << QStringList {QStringLiteral("f.pro line 30: ")};
        QTest::newRow("no messages block") << good.mid(0, 25).join('\n') + '\n' << 1
                                           << QStringList {QStringLiteral("f.pro lacks the text messages")};
        QTest::newRow("a send without a command") << withLine(20, "send") << 1
                                                  << QStringList {QStringLiteral("f.pro line 20: a \"send\" line without a command")};
        QTest::newRow("no profile") << QByteArray("just some text\n") << 1
                                    << QStringList {QStringLiteral("f.pro holds no profile data")};
        QTest::newRow("empty") << QByteArray() << 1 << QStringList {QStringLiteral("f.pro holds no profile data")};
    }
    void checkNamesEachDamagedLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        write(QStringLiteral("f.pro"), bytes);
        const CliRun r = run({QStringLiteral("check"), QStringLiteral("f.pro")});
        QCOMPARE(r.exitCode, exitCode);
        for (const QString& line : lines)
            QVERIFY2(!r.out.filter(line).isEmpty(), qPrintable(r.out.join(QLatin1Char('\n'))));
        // The same from standard input, named so.
        const CliRun piped = run({QStringLiteral("check"), QStringLiteral("-")}, bytes);
        QCOMPARE(piped.exitCode, exitCode);
        QCOMPARE(piped.out.size(), r.out.size());
        QVERIFY2(piped.out.first().startsWith(QLatin1String("standard input")), qPrintable(piped.out.first()));
    }

    void checkOfSeveralFiles()
    {
        write(QStringLiteral("bad.pro"), QByteArray("nothing\n"));
        // An unreadable file is a file error (2), and the others are still checked.
        const CliRun r = run({QStringLiteral("check"), QStringLiteral("good.pro"), QStringLiteral("missing.pro"),
                              QStringLiteral("bad.pro")});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, (QStringList {QStringLiteral("good.pro: OK"), QStringLiteral("bad.pro holds no profile data")}));
        QVERIFY2(r.err.startsWith(QLatin1String("kestralin-cli check: ")) && r.err.contains(QLatin1String("missing.pro")),
                 qPrintable(r.err));
    }

    void showAndDiffReadStandardInput()
    {
        const CliRun shown = run({QStringLiteral("show"), QStringLiteral("-")}, m_good);
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown.out.first(), QStringLiteral("Profile standard input"));
        QCOMPARE(run({QStringLiteral("show"), QStringLiteral("good.pro")}).out.mid(1), shown.out.mid(1));
        QCOMPARE(run({QStringLiteral("diff"), QStringLiteral("good.pro"), QStringLiteral("-")}, m_good).exitCode, 0);
        const CliRun both = run({QStringLiteral("diff"), QStringLiteral("-"), QStringLiteral("-")}, m_good);
        QCOMPARE(both.exitCode, 2);
    }

    void typosGetASuggestion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("command, a letter dropped") << QStringList {QStringLiteral("snd"), QStringLiteral("x.pro")}
                                                   << QStringLiteral("kestralin-cli: unknown command 'snd'; did you mean 'send'?");
        QTest::newRow("command, letters swapped") << QStringList {QStringLiteral("recieve"), QStringLiteral("x.pro")}
                                                  << QStringLiteral("kestralin-cli: unknown command 'recieve'; did you mean 'receive'?");
        QTest::newRow("command's option") << QStringList {QStringLiteral("send"), QStringLiteral("--jsn"), QStringLiteral("x.pro")}
                                          << QStringLiteral("kestralin-cli send: unknown option '--jsn'; did you mean '--json'?");
        QTest::newRow("global option") << QStringList {QStringLiteral("--prots"), QStringLiteral("COM1=/dev/null"), QStringLiteral("detect")}
                                       << QStringLiteral("kestralin-cli: unknown option '--prots'; did you mean '--ports'?");
        QTest::newRow("fleet action") << QStringList {QStringLiteral("fleet"), QStringLiteral("recieve"), QStringLiteral("dir")}
                                      << QStringLiteral("kestralin-cli fleet: unknown fleet action 'recieve'; did you mean 'receive'?");
        QTest::newRow("nothing near") << QStringList {QStringLiteral("xyzzy")}
                                      << QStringLiteral("kestralin-cli: unknown command 'xyzzy' (try --help)");
    }
    void typosGetASuggestion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CliRun r = run(arguments);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.split(QLatin1Char('\n')).first(), error);
    }

    void valueOptionGivenTwice_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("before the command") << QStringList {QStringLiteral("--ports"), QStringLiteral("COM1=/dev/null"),
                                                           QStringLiteral("--ports"), QStringLiteral("COM2=/dev/null"),
                                                           QStringLiteral("detect")};
        QTest::newRow("before and after") << QStringList {QStringLiteral("--ports"), QStringLiteral("COM1=/dev/null"),
                                                         QStringLiteral("detect"), QStringLiteral("--ports"),
                                                         QStringLiteral("COM2=/dev/null")};
        QTest::newRow("a command's option") << QStringList {QStringLiteral("send"), QStringLiteral("--only"), QStringLiteral("points"),
                                                           QStringLiteral("--only"), QStringLiteral("config"), QStringLiteral("good.pro")};
    }
    void valueOptionGivenTwice()
    {
        QFETCH(QStringList, arguments);
        const CliRun r = run(arguments);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(QLatin1String("given more than once")), qPrintable(r.err));
    }

    void portMapScanNamesOnlyItsPorts()
    {
        const QString missing = m_dir.filePath(QStringLiteral("no-such-tty"));
        const CliRun r = run({QStringLiteral("--ports"), QStringLiteral("COM2=%1,COM5=%1x").arg(missing), QStringLiteral("detect")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out.filter(QRegularExpression(QStringLiteral("^COM\\d+ not available$"))),
                 (QStringList {QStringLiteral("COM2 not available"), QStringLiteral("COM5 not available")}));
        QVERIFY2(r.err.startsWith(QLatin1String("kestralin-cli detect: no equipment found on COM2 and COM5\n")), qPrintable(r.err));
        // Without a map, every name is scanned and said.
        QCOMPARE(run({QStringLiteral("detect")}).out.filter(QStringLiteral(" not available")).size(), 16);
    }
};

QTEST_GUILESS_MAIN(CliScriptingTest)
#include "cli_scripting_test.moc"
