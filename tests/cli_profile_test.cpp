// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli new and show, run as the user runs them.

#include "profile/hex.h"
#include "tests/cli_process.h"
#include "profile/tprofile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

// QProcess and the binary's own directory need a QCoreApplication, no GUI.
class CliProfileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newThenShowJson_givesDefaults();
    void showJson_partialFile();
    void showJson_latin1AndStoppedLoad();
    void showTable_readable();
    void errorsAndUsage_data();
    void errorsAndUsage();

private:
    CliRun cli(const QStringList& args) { return RunCli(args, m_dir.path()); }
    QJsonObject showJson(const QString& file);

    QTemporaryDir m_dir;
};

void CliProfileTest::initTestCase()
{
    QVERIFY2(QFileInfo(CliPath()).isExecutable(), qPrintable(CliPath()));
    QVERIFY(m_dir.isValid());
    // Stands for a device such as /dev/null: never replaced by a file.
#ifndef _WIN32
    QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath("pipe.pro")).constData(), 0600) == 0);
#endif
}

QJsonObject CliProfileTest::showJson(const QString& file)
{
    const CliRun run = cli({QStringLiteral("show"), QStringLiteral("--json"), file});
    if (run.exitCode != 0)
        qWarning("show failed: %s", qPrintable(run.err));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.join(QLatin1Char('\n')).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning("not one JSON object: %s", qPrintable(run.out.join(QLatin1Char('\n'))));
    return doc.object();
}

void CliProfileTest::newThenShowJson_givesDefaults()
{
    const CliRun made = cli({QStringLiteral("new"), QStringLiteral("x.pro")});
    QCOMPARE(made.exitCode, 0);
    QVERIFY(made.err.isEmpty());

    const QString path = m_dir.filePath(QStringLiteral("x.pro"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count("\r\n"), 78);
    QVERIFY(bytes.endsWith("\r\n# End of file " + QFile::encodeName(path) + "\r\n"));
    QVERIFY(bytes.contains("\r\n# " + QFile::encodeName(path) + " created at "));

    const QJsonObject json = showJson(QStringLiteral("x.pro"));
    QCOMPARE(json.value("loaded"), QJsonValue(true));
    QCOMPARE(json.value("HasConfig"), QJsonValue(true));
    QCOMPARE(json.value("HasPoints"), QJsonValue(true));
    QCOMPARE(json.value("HasMessages"), QJsonValue(true));

    const QJsonObject config = json.value("config").toObject();
    const QList<std::pair<const char*, int>> fields{
        {"PointIndex", 0}, {"LastIndex", 1}, {"VLNB", 1}, {"R22kHz", 1}, {"MinDetLev", 10}, {"SNRHiQ", 50},
        {"LNBtask", 1}, {"Sound", 1}, {"OscLowLNB", 9750}, {"OscHighLNB", 10600}, {"FreqOption", 0},
        {"Units", 0}, {"Reserved", 0}, {"ContrastLCD", 3}, {"ShowBER", 5}, {"SatBand", 0}, {"OscBandCLNB", 5150}};
    QCOMPARE(config.size(), fields.size());
    for (const auto& [name, value] : fields)
        QVERIFY2(config.value(name) == QJsonValue(value), name);

    const QJsonArray points = json.value("points").toArray();
    QCOMPARE(points.size(), PointCount);
    for (int k = 0; k < PointCount; ++k) {
        const QJsonObject pt = points[k].toObject();
        QCOMPARE(pt.size(), 9);
        QCOMPARE(pt.value("Freq").toInt(), k == 1 ? 1158500 : 1178000);
        QCOMPARE(pt.value("VLNB").toInt(), k == 1 ? 2 : 1);
        QCOMPARE(pt.value("R22kHz").toInt(), 1);
        QCOMPARE(pt.value("SymRate").toInt(), 27500);
        QCOMPARE(pt.value("CodeRate").toInt(), 2);
        QCOMPARE(pt.value("SpecInv").toInt(), 0);
        QCOMPARE(pt.value("Name").toString(), QStringLiteral("TPOINT%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        QCOMPARE(pt.value("DVB").toInt(), 0);
        QCOMPARE(pt.value("Const").toInt(), 1);
    }

    FileLines lines;
    TProfile defaults(&lines);
    defaults.SetDefaults();
    const QJsonArray messages = json.value("messages").toArray();
    QCOMPARE(messages.size(), MessageCount);
    for (int i = 0; i < MessageCount; ++i) {
        const QJsonObject m = messages[i].toObject();
        QCOMPARE(m.size(), 3);
        QCOMPARE(m.value("Text").toString(), QString::fromLatin1(defaults.GetMessageText(i)));
        QCOMPARE(m.value("MaxLen").toInt(), int(defaults.GetMessageMaxLen(i)));
        QCOMPARE(m.value("RequiredLevel").toInt(), int(defaults.GetMessageRequiredLevel(i)));
    }
    QCOMPARE(messages[0].toObject().value("Text").toString(), QStringLiteral("KESTRALIN"));
    QCOMPARE(messages[1].toObject().value("Text").toString(), QStringLiteral("CO: ACME LTD."));
}

void CliProfileTest::showJson_partialFile()
{
    QFile file(m_dir.filePath(QStringLiteral("config-only.pro")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# Configuration data:\r\nsend *E2P1F00030101010A0032000101162668290000000305AA1E14\r\n");
    file.close();

    const QJsonObject json = showJson(file.fileName());
    QCOMPARE(json.value("loaded"), QJsonValue(true));
    QCOMPARE(json.value("HasConfig"), QJsonValue(true));
    QCOMPARE(json.value("HasPoints"), QJsonValue(false));
    QCOMPARE(json.value("HasMessages"), QJsonValue(false));
    QCOMPARE(json.value("config").toObject().value("PointIndex").toInt(), 3);
    QCOMPARE(json.value("config").toObject().value("SatBand").toInt(), 0xAA);
    QCOMPARE(json.value("points").toArray().size(), PointCount);
    QCOMPARE(json.value("messages").toArray().size(), MessageCount);
}

void CliProfileTest::showJson_latin1AndStoppedLoad()
{
    QFile file(m_dir.filePath(QStringLiteral("latin1.pro")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("send *E2P0020434146C9FF00\r\n"
               "send *E2P0800" "90F9110001016C6B0200" "C9544F494C452020" "0001\r\n"
               "send\r\n"
               "send *E2P1F00030101010A0032000101162668290000000305AA1E14\r\n");
    file.close();

    const QJsonObject json = showJson(file.fileName());
    QCOMPARE(json.value("loaded"), QJsonValue(false));
    QCOMPARE(json.value("HasConfig"), QJsonValue(false));
    QCOMPARE(json.value("HasPoints"), QJsonValue(true));
    QCOMPARE(json.value("HasMessages"), QJsonValue(true));
    QCOMPARE(json.value("messages").toArray()[1].toObject().value("Text").toString(),
             QStringLiteral("CAF\u00C9\u00FF"));
    QCOMPARE(json.value("points").toArray()[0].toObject().value("Name").toString(),
             QStringLiteral("\u00C9TOILE  "));
}

void CliProfileTest::showTable_readable()
{
    QVERIFY(cli({QStringLiteral("new"), QStringLiteral("table.pro")}).exitCode == 0);
    const CliRun run = cli({QStringLiteral("show"), QStringLiteral("table.pro")});
    QCOMPARE(run.exitCode, 0);
    const QString out = run.out.join(QLatin1Char('\n'));
    QVERIFY(out.contains(QStringLiteral("OscHighLNB")));
    QVERIFY(out.contains(QStringLiteral("10600")));
    QVERIFY(out.contains(QStringLiteral("TPOINT16")));
    QVERIFY(out.contains(QStringLiteral("\"SERVICES INFORMATION\"")));
    QVERIFY(out.contains(QStringLiteral("0x0370")));

    // Control bytes from a file never reach the terminal as they are.
    QFile file(m_dir.filePath(QStringLiteral("escape.pro")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("send *E2P00201B5B324A00\r\n");
    file.close();
    const CliRun escaped = cli({QStringLiteral("show"), file.fileName()});
    QCOMPARE(escaped.exitCode, 0);
    const QString shown = escaped.out.join(QLatin1Char('\n'));
    QVERIFY(!shown.contains(QChar(0x1B)));
    QVERIFY(shown.contains(QStringLiteral("\"\\x1B[2J\"")));
}

void CliProfileTest::errorsAndUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorPart");
#ifdef _WIN32
    const QString noSuchFile = QStringLiteral("missing.pro\": File not found."); // the system's own message
#else
    const QString noSuchFile = QStringLiteral("missing.pro\": No such file");
#endif
    QTest::newRow("show missing file") << QStringList{"show", "missing.pro"} << 2 << noSuchFile;
    QTest::newRow("show --json missing file") << QStringList{"show", "--json", "missing.pro"} << 2 << "missing.pro";
    QTest::newRow("show a folder") << QStringList{"show", "."} << 2 << "folder";
    QTest::newRow("new into missing folder") << QStringList{"new", "no/such/x.pro"} << 2
                                             << QDir::toNativeSeparators(QStringLiteral("no/such/x.pro")) + "\": ";
    QTest::newRow("new without FILE") << QStringList{"new"} << 2 << "missing FILE";
    QTest::newRow("show without FILE") << QStringList{"show", "--json"} << 2 << "missing FILE";
    QTest::newRow("show two files") << QStringList{"show", "a.pro", "b.pro"} << 2 << "one FILE";
    QTest::newRow("unknown option") << QStringList{"show", "--yaml", "a.pro"} << 2 << "unknown option '--yaml'";
    QTest::newRow("show an empty name") << QStringList{"show", ""} << 2 << "FILE is empty";
    QTest::newRow("new an empty name") << QStringList{"new", ""} << 2 << "FILE is empty";
#ifndef _WIN32 // Windows has no FIFOs
    QTest::newRow("new onto a pipe") << QStringList{"new", "pipe.pro"} << 2 << "pipe.pro\": it is not a regular file";
#endif
}

void CliProfileTest::errorsAndUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, errorPart);
    const CliRun run = cli(args);
    QCOMPARE(run.exitCode, exitCode);
    if (args.contains(QStringLiteral("--json")) && exitCode == 2 && !run.err.contains(QLatin1String("Usage:"))) {
        // A file error still gives a script one object to read.
        const QJsonObject error = QJsonDocument::fromJson(run.out.join(QLatin1Char('\n')).toUtf8()).object();
        QCOMPARE(error.value(QStringLiteral("command")).toString(), args.first());
        QCOMPARE(error.value(QStringLiteral("status")).toInt(), exitCode);
        QVERIFY2(error.value(QStringLiteral("error")).toString().contains(errorPart), qPrintable(run.err));
    } else {
        QVERIFY(run.out.isEmpty());
    }
    QVERIFY2(run.err.contains(errorPart), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(CliProfileTest)
#include "cli_profile_test.moc"
