// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line conventions the three programs share: the version line,
// --help for every kestralin-cli command, usage errors with exit status 2 and
// the reason on standard error.

#include "kestralin_version.h"
#include "tests/cli_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString programPath(const QString& program)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + program;
}

QStringList programs()
{
    QStringList names{QStringLiteral("kestralin-cli"), QStringLiteral("kestralin-sim")};
#ifdef KESTRALIN_HAVE_GUI
    names << QStringLiteral("kestralin");
#endif
    return names;
}

// Runs a program without a display, as on a server or in a shell over ssh.
CliRun runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(programPath(program), arguments);
    return FinishCliRun(process);
}

} // namespace

class CliConventionsTest : public QObject {
    Q_OBJECT

private slots:
    void versionLine_data()
    {
        QTest::addColumn<QString>("program");
        for (const QString& p : programs())
            QTest::newRow(qPrintable(p)) << p;
    }

    void versionLine()
    {
        // "kestralin-cli 4.0.0 (KESTRALIN v4.00 - b000)": name, build version,
        // the program's own version text.
        QFETCH(QString, program);
        const CliRun r = runProgram(program, {QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.size(), 1);
        const QRegularExpression form(QStringLiteral("^%1 %2 \\(KESTRALIN v\\d+\\.\\d\\d - b\\d{3}\\)$")
                                          .arg(QRegularExpression::escape(program),
                                               QRegularExpression::escape(QLatin1String(KESTRALIN_VERSION))));
        QVERIFY2(form.match(r.out.first()).hasMatch(), qPrintable(r.out.first()));
        QCOMPARE(r.err, QString());
    }

    void unknownOptionIsAUsageError_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        for (const QString& p : programs())
            QTest::newRow(qPrintable(p)) << p << QStringList{QStringLiteral("--bogus")};
        QTest::newRow("kestralin-cli detect") << QStringLiteral("kestralin-cli")
                                              << QStringList{QStringLiteral("detect"), QStringLiteral("--bogus")};
    }

    void unknownOptionIsAUsageError()
    {
        // Without a display too: the command line is judged before any window.
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const CliRun r = runProgram(program, arguments);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QStringList());
        QVERIFY2(r.err.contains(QLatin1String("unknown option '--bogus'")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("display")), qPrintable(r.err));
    }

    void everyCommandHasHelp()
    {
        // The commands as the program lists them, so that a new one is covered.
        const CliRun list = RunCli({QStringLiteral("--help")});
        QCOMPARE(list.exitCode, 0);
        QStringList commands;
        const QRegularExpression entry(QStringLiteral("^  ([a-z-]+)( |$)"));
        for (const QString& line : list.out) {
            if (const QRegularExpressionMatch m = entry.match(line); m.hasMatch() && !line.startsWith(QLatin1String("  -")))
                commands << m.captured(1);
        }
        QVERIFY2(commands.size() >= 7, qPrintable(commands.join(QLatin1Char(' '))));
        for (const QString& command : commands) {
            for (const char* help : {"--help", "-h"}) {
                const CliRun r = RunCli({command, QLatin1String(help)});
                QCOMPARE(r.exitCode, 0);
                QVERIFY2(!r.out.isEmpty() && r.out.first().startsWith(QLatin1String("Usage: kestralin-cli "))
                             && r.out.first().contains(QLatin1Char(' ') + command),
                         qPrintable(command));
                QVERIFY2(r.out.join(QLatin1Char('\n')).contains(QLatin1String("Exit status")), qPrintable(command));
                QCOMPARE(r.err, QString());
            }
        }
    }

    void manualPageNamesEveryCommandAndOption()
    {
#ifdef _WIN32
        QSKIP("POSIX only: the manual pages are not shipped on Windows");
#endif
        // The manual page is written by hand: a command or an option added
        // without it fails here.
        QFile page(QStringLiteral(KESTRALIN_CLI_MAN_PAGE));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QString roff = QString::fromUtf8(page.readAll());
        const CliRun list = RunCli({QStringLiteral("--help")});
        const QRegularExpression entry(QStringLiteral("^  ([a-z][a-z-]*)( |$)"));
        const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?--([a-z0-9-]+)"));
        QStringList commands;
        for (const QString& line : list.out) {
            if (const QRegularExpressionMatch m = entry.match(line); m.hasMatch())
                commands << m.captured(1);
        }
        QVERIFY(!commands.isEmpty());
        for (const QString& command : commands) {
            const QRegularExpression described(QStringLiteral("^\\.BI? %1( |$)").arg(QRegularExpression::escape(command)),
                                               QRegularExpression::MultilineOption);
            QVERIFY2(described.match(roff).hasMatch(), qPrintable(QStringLiteral("command %1").arg(command)));
            for (const QString& line : RunCli({command, QStringLiteral("--help")}).out) {
                if (const QRegularExpressionMatch m = option.match(line); m.hasMatch()) {
                    const QString roffName = QStringLiteral("\\-\\-") + QString(m.captured(1)).replace(QLatin1Char('-'), QLatin1String("\\-"));
                    QVERIFY2(roff.contains(roffName), qPrintable(QStringLiteral("%1 --%2").arg(command, m.captured(1))));
                }
            }
        }
    }

    void manualPageNamesTheEnvironmentAndFiles()
    {
        // Every variable the programs read and every file they keep, so that
        // a user who finds a lock file or a settings file knows whose it is.
#ifdef _WIN32
        QSKIP("POSIX only: the manual pages (and the lock files and folders they name) are not shipped on Windows");
#endif
        QFile page(QStringLiteral(KESTRALIN_CLI_MAN_PAGE));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString roff = QString::fromUtf8(page.readAll()).remove(QLatin1Char('\\'));
        for (const char* name : {"KESTRALIN_PORTS", "KESTRALIN_LOCK_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "LCK..", "/var/lock", "kestralin.conf", "backups", "kestralin-cli.schema.json"})
            QVERIFY2(roff.contains(QLatin1String(name)), name);
    }

    void globalOptionsAfterTheCommand()
    {
        QTemporaryDir dir;
        const CliRun r = RunCli({QStringLiteral("detect"), QStringLiteral("--demo")}, dir.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("COM3 -> KESTRALIN ver3.40")));
    }

    void usageErrorsSayHowToGetHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no command") << QStringList{} << QStringLiteral("kestralin-cli: missing COMMAND");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("sned")}
                                         << QStringLiteral("kestralin-cli: unknown command 'sned'");
        QTest::newRow("option without its value") << QStringList{QStringLiteral("monitor"), QStringLiteral("--ticks")}
                                                  << QStringLiteral("kestralin-cli monitor: missing value after '--ticks'");
        QTest::newRow("value of a switch") << QStringList{QStringLiteral("show"), QStringLiteral("--json=yes"), QStringLiteral("a.pro")}
                                           << QStringLiteral("kestralin-cli show: ");
    }

    void usageErrorsSayHowToGetHelp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const CliRun r = RunCli(arguments);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QStringList());
        QVERIFY2(r.err.startsWith(reason), qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("--help")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(CliConventionsTest)
#include "cli_conventions_test.moc"
