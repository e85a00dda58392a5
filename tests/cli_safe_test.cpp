// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli send with verify, backup and --only, and verify, diff and
// backups, as a separate process against the emulated equipment on a
// pseudo-terminal.

#include "sim/equipment_emulator.h"
#include "tests/cli_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

int countStarting(const QList<QByteArray>& commands, const QByteArray& prefix)
{
    int n = 0;
    for (const QByteArray& c : commands)
        n += c.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

class CliSafeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    CliRun run(const QStringList& arguments) { return RunCli(arguments, m_dir.path()); }

    // kestralin-cli with the equipment as COM2.
    CliRun runOn(const EquipmentEmulator& equipment, QStringList arguments)
    {
        arguments.prepend(QStringLiteral("COM2=") + equipment.DevicePath());
        arguments.prepend(QStringLiteral("--ports"));
        return run(arguments);
    }

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // A profile file: the defaults with message 1 and point 5's symbol rate changed.
    bool makeProfile(const char* name, const QByteArray& company, const char* symbolRateHex)
    {
        if (run({QStringLiteral("new"), QLatin1String(name)}).exitCode != 0)
            return false;
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = file.readAll();
        file.close();
        QByteArray hex = company.toHex().toUpper() + "00";
        text.replace("send *E2P0020434F3A2041434D45204C54442E00    #CO: ACME LTD.", "send *E2P0020" + hex + "    #" + company);
        text.replace("send *E2P085090F9110001016C6B", QByteArray("send *E2P085090F911000101") + symbolRateHex);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The backups of these runs go into a folder of their own.
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        QVERIFY(makeProfile("old.pro", "CO: OLD SITE", "F055"));  // 22000 kS/s
        QVERIFY(makeProfile("new.pro", "CO: NEW SITE", "6C6B"));  // 27500 kS/s
        QFile notes(path("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("site survey notes\n") > 0);
    }

    // A meter with a weak cell at the 4th write (point 3): send fails with
    // exit 1, names the point, the field and both values, sends no "*RST".
    void weakCell_failsTheSend()
    {
        EmulatorOptions options;
        options.faults.corruptWrite = 4;
        EquipmentEmulator equipment(options);
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        const CliRun r = runOn(equipment, {QStringLiteral("send"), QStringLiteral("--no-backup"), QStringLiteral("new.pro")});
        QCOMPARE(r.exitCode, 1);
        const QString line = QStringLiteral("point 3 \"Tuning frequency at first IF\": sent 1178.000 MHz, read 1178.001 MHz");
        QVERIFY2(r.out.contains(QStringLiteral("verify: ") + line), qPrintable(r.out.join('\n')));
        QVERIFY2(r.err.startsWith(QStringLiteral("kestralin-cli send: The equipment did not store what was sent:\n") + line),
                 qPrintable(r.err));
        QVERIFY(!equipment.Commands().contains("*RST"));

        // Sent again, the cell holds: the send passes and "*RST" is last.
        const CliRun again = runOn(equipment, {QStringLiteral("send"), QStringLiteral("--no-backup"), QStringLiteral("new.pro")});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.err, QString());
        QVERIFY(again.out.contains(QStringLiteral("verified: 69 records read back as sent")));
        QCOMPARE(equipment.Commands().last(), QByteArray("*RST"));
    }

    // A write the meter refuses: the log names the line, and standard error
    // says where the send stopped, on which port, even with the log thrown away.
    void refusedWrite_saysWhyOnStandardError()
    {
        EmulatorOptions options;
        options.faults.nakAtWrite = 10;
        EquipmentEmulator equipment(options);
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        const CliRun r = runOn(equipment, {QStringLiteral("send"), QStringLiteral("--no-backup"), QStringLiteral("new.pro")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.out.filter(QStringLiteral("error at: send *E2P08A0")).isEmpty()); // point 9
        QCOMPARE(r.out.filter(QStringLiteral("sent to remote equipment")), QStringList());
        QCOMPARE(r.err, QStringLiteral("kestralin-cli send: new.pro not sent completely: line 17 of 78 failed: "
                                       "COM2 (%1): the equipment rejected the command (NAK)\n")
                            .arg(equipment.DevicePath()));
        QVERIFY(!equipment.Commands().contains("*RST"));
    }

    // The backup keeps what the meter held; sending it restores it exactly.
    void backup_thenRestore()
    {
        EquipmentEmulator equipment;
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        QCOMPARE(runOn(equipment, {QStringLiteral("send"), QStringLiteral("old.pro")}).exitCode, 0);
        const QByteArray before = equipment.Memory();
        equipment.ClearCommands();

        const CliRun sent = runOn(equipment, {QStringLiteral("send"), QStringLiteral("new.pro")});
        QCOMPARE(sent.exitCode, 0);
        const QList<QByteArray> commands = equipment.Commands();
        // Detection, the access code, then the 69 reads of the backup before the first write.
        qsizetype firstWrite = 0;
        while (firstWrite < commands.size() && !commands.at(firstWrite).startsWith("*E2P"))
            ++firstWrite;
        QCOMPARE(countStarting(commands.mid(0, firstWrite), "*?E2P"), 69);
        QVERIFY(commands.at(firstWrite).startsWith("*E2P1F00"));

        const CliRun listed = run({QStringLiteral("backups")});
        QCOMPARE(listed.exitCode, 0);
        QVERIFY(!listed.out.isEmpty());
#ifdef Q_OS_WIN
        // Windows keeps the backups in the user's one application-data
        // folder (no XDG_DATA_HOME of this test's own): the CLI tests that
        // run beside this one add theirs. This send's backup is the one it
        // named, wherever it comes in the newest-first list.
        const QStringList named = sent.out.filter(QStringLiteral("equipment backed up to "));
        QCOMPARE(named.size(), 1);
        const QString ours = named.first().mid(named.first().indexOf(QLatin1String(" to ")) + 4);
        const QStringList mine = listed.out.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(ours) + QLatin1Char('\t')));
        QCOMPARE(mine.size(), 1);
        const QStringList newest = mine.first().split(QLatin1Char('\t'));
#else
        const QStringList newest = listed.out.first().split(QLatin1Char('\t'));
#endif
        QCOMPARE(newest.size(), 4);
        QCOMPARE(newest[2], QStringLiteral("COM2"));
        QCOMPARE(newest[3], QStringLiteral("KESTRALIN+"));
        QVERIFY(sent.out.contains(QStringLiteral("equipment backed up to ") + newest[0]));
        const QString backup = newest[0];

        QCOMPARE(runOn(equipment, {QStringLiteral("verify"), backup}).exitCode, 1);
        const CliRun restored = runOn(equipment, {QStringLiteral("send"), backup});
        QCOMPARE(restored.exitCode, 0);
        const CliRun verified = runOn(equipment, {QStringLiteral("verify"), backup});
        QCOMPARE(verified.exitCode, 0);
        QCOMPARE(verified.out, QStringList());
        QCOMPARE(equipment.Memory(), before);

        const CliRun differs = runOn(equipment, {QStringLiteral("verify"), QStringLiteral("new.pro")});
        QCOMPARE(differs.exitCode, 1);
        QCOMPARE(differs.out, (QStringList {
            QStringLiteral("point 5 \"Symbol rate\": file 27500 KS, equipment 22000 KS"),
            QStringLiteral("message 1 \"Text\": file \"CO: NEW SITE\", equipment \"CO: OLD SITE\"")}));
    }

    void only_sendsTheChosenBlocks_data()
    {
        QTest::addColumn<QString>("only");
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("configAndPoints");
        QTest::newRow("messages") << "messages" << 52 << 0;
        QTest::newRow("config,points") << "config,points" << 17 << 17;
    }
    void only_sendsTheChosenBlocks()
    {
        QFETCH(QString, only);
        QFETCH(int, writes);
        QFETCH(int, configAndPoints);
        EquipmentEmulator equipment;
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        const CliRun r = runOn(equipment, {QStringLiteral("send"), QStringLiteral("--only"), only, QStringLiteral("new.pro")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        const QList<QByteArray> commands = equipment.Commands();
        QCOMPARE(countStarting(commands, "*E2P"), writes);
        QCOMPARE(countStarting(commands, "*E2P1F00") + countStarting(commands, "*E2P08") + countStarting(commands, "*E2P09"),
                 configAndPoints);
        QCOMPARE(countStarting(commands, "*?E2P"), 2 * writes); // backup and read-back
        QVERIFY(r.out.contains(QStringLiteral("processed %1 data lines of %2").arg(writes).arg(writes == 52 ? 59 : 25)));
    }

    // Everything off: the send of old, command for command.
    void optionsOff_sendAsEver()
    {
        EquipmentEmulator equipment;
        QString error;
        QVERIFY2(equipment.Start(&error), qPrintable(error));
        const CliRun r = runOn(equipment, {QStringLiteral("send"), QStringLiteral("--no-verify"), QStringLiteral("--no-backup"),
                                           QStringLiteral("new.pro")});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> commands = equipment.Commands().mid(3); // after detection
        QCOMPARE(commands.size(), 71);
        QCOMPARE(countStarting(commands, "*E2P"), 69);
        QCOMPARE(commands.last(), QByteArray("*RST"));
        QCOMPARE(r.out.at(r.out.size() - 2), QStringLiteral("processed 69 data lines of 78"));
        QCOMPARE(r.out.filter(QStringLiteral("verif")), QStringList());
        QCOMPARE(r.out.filter(QStringLiteral("backed up")), QStringList());
    }

    void diff_linesJsonAndStatus()
    {
        const CliRun same = run({QStringLiteral("diff"), QStringLiteral("new.pro"), QStringLiteral("new.pro")});
        QCOMPARE(same.exitCode, 0);
        QCOMPARE(same.out, QStringList());
        const CliRun r = run({QStringLiteral("diff"), QStringLiteral("old.pro"), QStringLiteral("new.pro")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out.first(), QStringLiteral("point 5 \"Symbol rate\": old.pro 22000 KS, new.pro 27500 KS"));
        const CliRun json = run({QStringLiteral("diff"), QStringLiteral("--json"), QStringLiteral("old.pro"), QStringLiteral("new.pro")});
        QCOMPARE(json.exitCode, 1);
        const QJsonObject result = QJsonDocument::fromJson(json.out.join('\n').toUtf8()).object();
        QCOMPARE(result.value("equal"), QJsonValue(false));
        const QJsonArray list = result.value("differences").toArray();
        QCOMPARE(list.size(), 2);
        // The field as show --json names it, the label the editors show, the
        // stored values and their display text.
        QCOMPARE(list[0].toObject(), (QJsonObject {{"block", "points"}, {"record", 5}, {"key", "points[4].SymRate"},
                                                   {"label", "Symbol rate"}, {"a", 22000}, {"b", 27500},
                                                   {"a_text", "22000 KS"}, {"b_text", "27500 KS"}}));
        QCOMPARE(list[1].toObject(), (QJsonObject {{"block", "messages"}, {"record", 1}, {"key", "messages[1].Text"},
                                                   {"label", "Text"}, {"a", "CO: OLD SITE"}, {"b", "CO: NEW SITE"},
                                                   {"a_text", "\"CO: OLD SITE\""}, {"b_text", "\"CO: NEW SITE\""}}));
        QCOMPARE(run({QStringLiteral("diff"), QStringLiteral("old.pro"), QStringLiteral("none.pro")}).exitCode, 2);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown block") << QStringList {"send", "--only", "config,pionts", "new.pro"}
                                       << "kestralin-cli send: --only: unknown block 'pionts' (use config, points, messages)";
        QTest::newRow("no block") << QStringList {"send", "--only", "", "new.pro"}
                                  << "kestralin-cli send: --only: an empty block name in '' (use config, points, messages)";
        QTest::newRow("both ways") << QStringList {"send", "--verify", "--no-verify", "new.pro"}
                                   << "kestralin-cli send: give --verify or --no-verify, not both";
        QTest::newRow("diff of one") << QStringList {"diff", "new.pro"} << "kestralin-cli diff: ";
        // A file with no data line is no profile: nothing compared is not "equal".
        QTest::newRow("diff with no profile") << QStringList {"diff", "new.pro", "notes.txt"}
                                              << "kestralin-cli diff: notes.txt holds no profile data";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CliRun r = run(arguments);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(error), qPrintable(r.err));
    }

    // The lines for people read in the user's locale, as the desktop
    // program's do; the values of --json stay the same in every locale.
    void diff_linesInTheLocale_jsonInEveryLocaleTheSame()
    {
        QVERIFY(run({QStringLiteral("new"), QStringLiteral("snr-a.pro")}).exitCode == 0);
        QFile a(path("snr-a.pro"));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QByteArray text = a.readAll();
        a.close();
        // MER threshold 50 (5.0 dB) -> 51 (5.1 dB) in the configuration line.
        QVERIFY(text.contains("send *E2P1F00000101010A0032"));
        text.replace("send *E2P1F00000101010A0032", "send *E2P1F00000101010A0033");
        QFile b(path("snr-b.pro"));
        QVERIFY(b.open(QIODevice::WriteOnly) && b.write(text) == text.size());
        b.close();

#ifdef Q_OS_WIN
        // A Windows program takes its locale from the user's regional
        // settings, never from the environment, and those are one for every
        // program of the user: the lines follow them, whatever they are.
        const QLocale user = QLocale::system();
        const QString expected = QStringLiteral(
                                     "configuration \"MER threshold for high quality signal\": snr-a.pro %1 dB, snr-b.pro %2 dB")
                                     .arg(user.toString(5.0, 'f', 1), user.toString(5.1, 'f', 1));
#else
        const QString expected = QStringLiteral(
            "configuration \"MER threshold for high quality signal\": snr-a.pro 5,0 dB, snr-b.pro 5,1 dB");
#endif
        const QByteArray before = qgetenv("LC_ALL");
        qputenv("LC_ALL", "de_DE.UTF-8");
        const CliRun lines = run({QStringLiteral("diff"), QStringLiteral("snr-a.pro"), QStringLiteral("snr-b.pro")});
        const CliRun json = run({QStringLiteral("diff"), QStringLiteral("--json"), QStringLiteral("snr-a.pro"), QStringLiteral("snr-b.pro")});
        if (before.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", before);
        QCOMPARE(lines.exitCode, 1);
        QVERIFY2(lines.out.contains(expected), qPrintable(lines.out.join('\n')));
        const QJsonArray list =
            QJsonDocument::fromJson(json.out.join('\n').toUtf8()).object()[QStringLiteral("differences")].toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].toObject()[QStringLiteral("a_text")].toString(), QStringLiteral("5.0 dB"));
        QCOMPARE(list[0].toObject()[QStringLiteral("b_text")].toString(), QStringLiteral("5.1 dB"));
        QCOMPARE(list[0].toObject()[QStringLiteral("a")].toInt(), 50);
        QCOMPARE(list[0].toObject()[QStringLiteral("b")].toInt(), 51);
    }
};

QTEST_GUILESS_MAIN(CliSafeTest)
#include "cli_safe_test.moc"
