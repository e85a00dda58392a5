// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli points as a user runs it: the satellites of a tables folder,
// a table's transponders, importing into a profile file (whole or nothing)
// and exporting the points as a channel file.
#include "base/file_name.h"
#include "profile/pro_file.h"
#include "profile/tprofile.h"
#include "tests/cli_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 1 and 4 import; 2 is APSK, 3 is DVB-T.
const char* const Table =
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 11034000\n\tPOLARIZATION = VERTICAL\n\tSYMBOL_RATE = 27500000\n\tINNER_FEC = 3/4\n"
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 10719000\n\tPOLARIZATION = VERTICAL\n\tSYMBOL_RATE = 27500000\n\tMODULATION = APSK/16\n"
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBT\n\tFREQUENCY = 474000000\n"
    "[Sky UK]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 11362000\n\tPOLARIZATION = HORIZONTAL\n\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 2/3\n\tMODULATION = PSK/8\n";

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TProfile load(const QString& path, FileLines& lines)
{
    TProfile p(&lines);
    if (!ReadProFile(path, lines).ok)
        qFatal("cannot read %s", qPrintable(path));
    p.LoadFromList();
    return p;
}

} // namespace

class CliPointsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tables();
    void list();
    void importFillsAndKeepsTheRest();
    void importRefuses_data();
    void importRefuses();
    void importToAnotherFile();
    void exportThenImport();

private:
    QString profile(const QString& name, bool kestralinPlus = false, bool cBand = false);
    QTemporaryDir m_tables;
    QTemporaryDir m_work;
};

void CliPointsTest::initTestCase()
{
    QVERIFY(m_tables.isValid() && m_work.isValid());
    for (const char* name : {"Hotbird-13.0E", "Hispasat-30.0W"}) {
        QFile f(m_tables.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Table);
    }
    qputenv("KESTRALIN_DVB_TABLES", m_tables.path().toLocal8Bit());
}

QString CliPointsTest::profile(const QString& name, bool kestralinPlus, bool cBand)
{
    const QString path = m_work.filePath(name);
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    if (kestralinPlus)
        p.SetMessageText(0, "KESTRALIN+");
    if (cBand)
        p.SetSatBand(170);
    p.WriteToList(lines, path);
    if (!WriteProFile(path, lines).ok)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void CliPointsTest::tables()
{
    CliRun r = RunCli({QStringLiteral("points"), QStringLiteral("tables")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.size(), 3);
    QVERIFY2(r.out[1].startsWith(QStringLiteral("Hispasat-30.0W")) && r.out[1].contains(QStringLiteral("30.0W"))
                 && r.out[1].endsWith(QStringLiteral("4")),
             qPrintable(r.out[1]));
    r = RunCli({QStringLiteral("points"), QStringLiteral("tables"), QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray list = QJsonDocument::fromJson(r.out.join(QLatin1Char('\n')).toUtf8()).array();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[1].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Hotbird-13.0E"));
    QCOMPARE(list[1].toObject().value(QStringLiteral("transponders")).toInt(), 4);

    QTemporaryDir empty;
    qputenv("KESTRALIN_DVB_TABLES", empty.path().toLocal8Bit());
    r = RunCli({QStringLiteral("points"), QStringLiteral("tables")});
    qputenv("KESTRALIN_DVB_TABLES", m_tables.path().toLocal8Bit());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("kestralin-cli points: no satellite tables in")), qPrintable(r.err));
}

void CliPointsTest::list()
{
    CliRun r = RunCli({QStringLiteral("points"), QStringLiteral("list"), QStringLiteral("hotbird-13.0e"), QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    QJsonObject root = QJsonDocument::fromJson(r.out.join(QLatin1Char('\n')).toUtf8()).object();
    QJsonArray rows = root.value(QStringLiteral("transponders")).toArray();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].toObject().value(QStringLiteral("point")).toObject().value(QStringLiteral("Freq")).toInt(), 1284000);
    QCOMPARE(rows[1].toObject().value(QStringLiteral("importable")).toBool(), false);
    QVERIFY(rows[1].toObject().value(QStringLiteral("reason")).toString().contains(QStringLiteral("APSK/16")));
    QVERIFY(rows[2].toObject().value(QStringLiteral("reason")).toString().contains(QStringLiteral("DVBT")));
    QCOMPARE(rows[3].toObject().value(QStringLiteral("point")).toObject().value(QStringLiteral("Name")).toString(),
             QStringLiteral("Sky UK  "));
    // In the band of a C-band profile these Ku transponders give no point.
    r = RunCli({QStringLiteral("points"), QStringLiteral("list"), QStringLiteral("Hotbird-13.0E"), QStringLiteral("--profile"),
                profile(QStringLiteral("c.pro"), false, true)});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out[0].contains(QStringLiteral("4 transponders, 0 importable")), qPrintable(r.out[0]));
    QVERIFY(r.out[1].startsWith(QStringLiteral("C band, oscillator 5150 MHz")));
    // A KESTRALIN takes no DVB-S2 8PSK above 30000 kS/s; 22000 it does.
    r = RunCli({QStringLiteral("points"), QStringLiteral("list"), QStringLiteral("Hotbird-13.0E"), QStringLiteral("--model"),
                QStringLiteral("KESTRALIN")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out[0].contains(QStringLiteral("2 importable")), qPrintable(r.out[0]));
    r = RunCli({QStringLiteral("points"), QStringLiteral("list"), QStringLiteral("Hotbird-13.0E"), QStringLiteral("--model"),
                QStringLiteral("X")});
    QCOMPARE(r.exitCode, 2);
}

void CliPointsTest::importFillsAndKeepsTheRest()
{
    const QString path = profile(QStringLiteral("site.pro"), true);
    const CliRun r = RunCli({QStringLiteral("points"), QStringLiteral("import"), path, QStringLiteral("Hotbird-13.0E"),
                             QStringLiteral("--select"), QStringLiteral("4,1"), QStringLiteral("--start"), QStringLiteral("15")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.last().startsWith(QStringLiteral("Filled points 15 to 16 of ")), qPrintable(r.out.last()));
    FileLines lines;
    const TProfile p = load(path, lines);
    TProfile defaults(nullptr);
    defaults.SetDefaults();
    for (int k = 0; k < 14; ++k)
        QCOMPARE(p.Point(k), defaults.Point(k));
    QCOMPARE(p.GetPointName(14), QByteArray("Sky UK  "));
    QCOMPARE(p.GetPointFreq(14), 11362000u - 9750000u);
    QCOMPARE(p.GetPointName(15), QByteArray("11034V  "));
    QCOMPARE(p.Config(), defaults.Config());
    // The model name of a KESTRALIN+ profile stays (no meter is detected here).
    bool plus = false;
    for (const QByteArray& line : lines)
        plus = plus || (line.contains("*E2P000D") && line.contains(QByteArray("KESTRALIN+").toHex().toUpper()));
    QVERIFY(plus);
}

void CliPointsTest::importRefuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("not importable") << QStringList{"--select", "1,2"} << "transponder 2 cannot be imported: modulation APSK/16";
    QTest::newRow("beyond the table") << QStringList{"--select", "9"} << "transponder 9: the table has 4";
    QTest::newRow("more than fit") << QStringList{"--select", "1,4", "--start", "16"} << "2 transponders selected, but points 16 to 16 are only 1";
    QTest::newRow("start 17") << QStringList{"--start", "17"} << "--start takes a point from 1 to 16, not 17";
    QTest::newRow("start 0") << QStringList{"--start", "0"} << "--start takes a whole number";
    QTest::newRow("select words") << QStringList{"--select", "one"} << "--select: 'one' is not a transponder number";
}

void CliPointsTest::importRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const QString path = profile(QStringLiteral("refused.pro"));
    const QByteArray before = readAll(path);
    const CliRun r = RunCli(QStringList{QStringLiteral("points"), QStringLiteral("import"), path, QStringLiteral("Hotbird-13.0E")}
                            + arguments);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral("kestralin-cli points: ")), qPrintable(r.err));
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    QCOMPARE(readAll(path), before); // nothing written
}

void CliPointsTest::importToAnotherFile()
{
    const QString path = profile(QStringLiteral("keep.pro"));
    const QByteArray before = readAll(path);
    const QString out = m_work.filePath(QStringLiteral("new.pro"));
    CliRun r = RunCli({QStringLiteral("points"), QStringLiteral("import"), path, QStringLiteral("Hispasat-30.0W"),
                       QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readAll(path), before);
    FileLines lines;
    QCOMPARE(load(out, lines).GetPointName(1), QByteArray("Sky UK  ")); // the importable ones, in order
    r = RunCli({QStringLiteral("points"), QStringLiteral("import"), path, QStringLiteral("Nowhere-1.0E")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QStringLiteral("no channel file and no satellite named Nowhere-1.0E")), qPrintable(r.err));
    r = RunCli({QStringLiteral("points"), QStringLiteral("import"), m_work.filePath(QStringLiteral("missing.pro")),
                QStringLiteral("Hotbird-13.0E")});
    QCOMPARE(r.exitCode, 2);
    r = RunCli({QStringLiteral("points"), QStringLiteral("sideways")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QStringLiteral("unknown points action 'sideways'")), qPrintable(r.err));
}

void CliPointsTest::exportThenImport()
{
    const QString path = profile(QStringLiteral("export.pro"));
    QVERIFY(RunCli({QStringLiteral("points"), QStringLiteral("import"), path, QStringLiteral("Hotbird-13.0E"),
                    QStringLiteral("--start"), QStringLiteral("7")}).exitCode == 0);
    const QString channels = m_work.filePath(QStringLiteral("export.conf"));
    CliRun r = RunCli({QStringLiteral("points"), QStringLiteral("export"), path, channels});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const QString fresh = profile(QStringLiteral("fresh.pro"));
    r = RunCli({QStringLiteral("points"), QStringLiteral("import"), fresh, channels});
    QCOMPARE(r.exitCode, 0);
    FileLines a;
    FileLines b;
    const TProfile exported = load(path, a);
    const TProfile imported = load(fresh, b);
    for (int k = 0; k < PointCount; ++k)
        QCOMPARE(imported.Point(k), exported.Point(k));
    // A point the way back cannot give again is named.
    FileLines lines;
    TProfile odd(&lines);
    odd.SetDefaults();
    odd.SetPointFreq(3, 1000000); // 22 kHz ON below 11700 MHz
    const QString oddPath = m_work.filePath(QStringLiteral("odd.pro"));
    odd.WriteToList(lines, oddPath);
    QVERIFY(WriteProFile(oddPath, lines).ok);
    r = RunCli({QStringLiteral("points"), QStringLiteral("export"), oddPath, channels});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains(QStringLiteral("kestralin-cli points: point 4: 22 kHz ON where the band gives OFF")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(CliPointsTest)
#include "cli_points_test.moc"
