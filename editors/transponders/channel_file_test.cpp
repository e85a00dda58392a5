// SPDX-License-Identifier: GPL-3.0-or-later
// Channel files: every table of dtv-scan-tables read by libdvbv5 and by the
// built-in reader gives the same transponders; the built-in reader's words,
// defaults and errors.
#include "editors/transponders/channel_file.h"
#include "editors/transponders/dvbv5_text.h"
#include "editors/transponders/satellite_tables.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const TablesRoot = "/usr/share/dvb";

QString describe(const Transponder& t)
{
    return QStringLiteral("[%1] %2 %3 %4 %5 %6 %7 %8")
        .arg(t.name, t.deliverySystem)
        .arg(t.frequency)
        .arg(Transponder::PolarizationText(t.polarization))
        .arg(t.symbolRate ? QString::number(*t.symbolRate) : QStringLiteral("-"))
        .arg(t.innerFec, t.modulation, t.inversion);
}

} // namespace

class ChannelFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTableBothWays();
    void legacyTablesGiveTheSameTransponders();
    void builtInReader();
    void builtInErrors_data();
    void builtInErrors();
    void fileErrors();
    void writtenFileReadsBack();
    void zapFile();
    void satelliteTables();

private:
    QTemporaryDir m_dir;
    QString write(const QString& name, const QByteArray& bytes);
};

void ChannelFileTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString ChannelFileTest::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void ChannelFileTest::everyTableBothWays()
{
    if (!QDir(QString::fromLatin1(TablesRoot) + QStringLiteral("/dvb-s")).exists())
        QSKIP("dtv-scan-tables is not installed (scripts/setup installs it)");
    if (!ChannelFilesByLibrary())
        QSKIP("this build reads channel files without libdvbv5");
    int files = 0;
    int transponders = 0;
    for (const char* kind : {"dvb-s", "dvb-c", "dvb-t", "atsc", "isdb-t"}) {
        QDirIterator it(QString::fromLatin1(TablesRoot) + QLatin1Char('/') + QLatin1String(kind), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const ChannelFileResult lib = ReadChannelFile(path);
            const ChannelFileResult own = ReadChannelFileBuiltIn(path);
            QVERIFY2(lib.ok, qPrintable(lib.error));
            QVERIFY2(own.ok, qPrintable(own.error));
            QCOMPARE(lib.format, QStringLiteral("DVBv5"));
            QVERIFY2(lib.transponders.size() == own.transponders.size(), qPrintable(path));
            for (qsizetype i = 0; i < lib.transponders.size(); ++i) {
                QVERIFY2(lib.transponders[i] == own.transponders[i],
                         qPrintable(QStringLiteral("%1 #%2: libdvbv5 %3, built-in %4")
                                        .arg(path)
                                        .arg(i + 1)
                                        .arg(describe(lib.transponders[i]), describe(own.transponders[i]))));
            }
            ++files;
            transponders += int(lib.transponders.size());
        }
    }
    qInfo("%d files, %d transponders read alike", files, transponders);
    QVERIFY(files > 300);
    QVERIFY(transponders > 9000);
}

// The legacy scan format ("S 10719000 V 27500000 3/4") of the same
// satellite, read by libdvbv5: the same frequencies, polarisations, rates.
void ChannelFileTest::legacyTablesGiveTheSameTransponders()
{
    const QString legacy = QString::fromLatin1(TablesRoot) + QStringLiteral("/dvb-legacy/dvb-s/Hotbird-13.0E");
    if (!QFile::exists(legacy))
        QSKIP("dtv-scan-tables is not installed");
    if (!ChannelFilesByLibrary())
        QSKIP("only libdvbv5 reads the legacy format");
    const ChannelFileResult old = ReadChannelFile(legacy);
    QVERIFY2(old.ok, qPrintable(old.error));
    QCOMPARE(old.format, QStringLiteral("channel"));
    QVERIFY(!old.transponders.isEmpty());
    const Transponder& first = old.transponders.first();
    QCOMPARE(first.deliverySystem, QStringLiteral("DVBS"));
    QCOMPARE(first.frequency, 10719000u);
    QCOMPARE(first.polarization, Transponder::Polarization::Vertical);
    QCOMPARE(first.symbolRate, std::optional<std::uint32_t>(27500000));
    QCOMPARE(first.innerFec, QStringLiteral("3/4"));
}

void ChannelFileTest::builtInReader()
{
    const QByteArray text = "# a comment\n"
                            "[CHANNEL]\n"
                            "\tDELIVERY_SYSTEM = DVBS2\n"
                            "\tFREQUENCY = 11362000\n"
                            "\tPOLARIZATION = HORIZONTAL\n"
                            "\tSYMBOL_RATE = 22000000\n"
                            "\tINNER_FEC = 2/3\n"
                            "\tMODULATION = PSK/8\n"
                            "\tINVERSION = ON\n"
                            "\tSTREAM_ID = 3\n"
                            "\n"
                            "[  Sky M\xC3\xA9xico ]\r\n"
                            "    DELIVERY_SYSTEM = dvbs\r\n"
                            "    FREQUENCY = 12000000\r\n";
    const ChannelFileResult r = Dvbv5Text::Read(text, QStringLiteral("t"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.transponders.size(), 2);
    const Transponder& a = r.transponders[0];
    QCOMPARE(a.name, QString());
    QCOMPARE(a.deliverySystem, QStringLiteral("DVBS2"));
    QCOMPARE(a.frequency, 11362000u);
    QCOMPARE(a.polarization, Transponder::Polarization::Horizontal);
    QCOMPARE(a.symbolRate, std::optional<std::uint32_t>(22000000));
    QCOMPARE(a.innerFec, QStringLiteral("2/3"));
    QCOMPARE(a.modulation, QStringLiteral("PSK/8"));
    QCOMPARE(a.inversion, QStringLiteral("ON"));
    // What a file leaves out reads as libdvbv5 fills it in.
    const Transponder& b = r.transponders[1];
    QCOMPARE(b.name, QStringLiteral("Sky M\u00E9xico "));
    QCOMPARE(b.deliverySystem, QStringLiteral("DVBS"));
    QCOMPARE(b.polarization, Transponder::Polarization::None);
    QCOMPARE(b.symbolRate, std::nullopt);
    QCOMPARE(b.innerFec, QStringLiteral("AUTO"));
    QCOMPARE(b.modulation, QString());
    QCOMPARE(b.inversion, QStringLiteral("AUTO"));
}

void ChannelFileTest::builtInErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("value before a section") << QByteArray("FREQUENCY = 1\n") << "t, line 1: KEY = VALUE before the first [section]";
    QTest::newRow("no value") << QByteArray("[A]\n\tFREQUENCY =\n") << "t, line 2: FREQUENCY has no value";
    QTest::newRow("not key = value") << QByteArray("[A]\n\thello\n") << "t, line 2: \"hello\" is neither";
    QTest::newRow("unknown FEC") << QByteArray("[A]\n\n\tINNER_FEC = 4/7\n") << "t, line 3: 4/7 is not a valid INNER_FEC";
    QTest::newRow("unknown system") << QByteArray("[A]\n\tDELIVERY_SYSTEM = DVBS3\n") << "DVBS3 is not a valid DELIVERY_SYSTEM";
    QTest::newRow("frequency not a number") << QByteArray("[A]\n\tFREQUENCY = 11e6\n") << "11e6 is not a valid FREQUENCY";
    QTest::newRow("frequency too large") << QByteArray("[A]\n\tFREQUENCY = 4294967296\n") << "4294967296 is not a valid FREQUENCY";
    QTest::newRow("negative rate") << QByteArray("[A]\n\tSYMBOL_RATE = -1\n") << "-1 is not a valid SYMBOL_RATE";
    QTest::newRow("polarisation") << QByteArray("[A]\n\tPOLARIZATION = DIAGONAL\n") << "DIAGONAL is not a valid POLARIZATION";
    QTest::newRow("unclosed section") << QByteArray("[A\n") << "t, line 1: a section name without its closing";
}

void ChannelFileTest::builtInErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const ChannelFileResult r = Dvbv5Text::Read(text, QStringLiteral("t"));
    QVERIFY(!r.ok);
    QVERIFY(r.transponders.isEmpty());
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
}

void ChannelFileTest::fileErrors()
{
    ChannelFileResult r = ReadChannelFile(m_dir.filePath(QStringLiteral("missing")));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("missing: No such file or directory")), qPrintable(r.error));
    r = ReadChannelFile(m_dir.path());
    QVERIFY2(r.error.contains(QStringLiteral("it is a folder")), qPrintable(r.error));
    r = ReadChannelFile(QStringLiteral("/dev/null"));
    QVERIFY(!r.ok);
    // A DVBv5 file with a fault: libdvbv5 refuses it, the built-in reader names the line.
    const QString bad = write(QStringLiteral("bad.conf"), "[A]\n\tDELIVERY_SYSTEM = DVBS\n\tINNER_FEC = 4/7\n");
    r = ReadChannelFile(bad);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.endsWith(QStringLiteral("bad.conf, line 3: 4/7 is not a valid INNER_FEC")), qPrintable(r.error));
    // One that libdvbv5 does not know but the built-in reader does (1/4): read.
    const QString quarter = write(QStringLiteral("quarter.conf"),
                                  "[A]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 11000000\n\tINNER_FEC = 1/4\n");
    r = ReadChannelFile(quarter);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.transponders.value(0).innerFec, QStringLiteral("1/4"));
    const QString text = write(QStringLiteral("notes.txt"), "just some words\n");
    r = ReadChannelFile(text);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("notes.txt")), qPrintable(r.error));
    const QString big = write(QStringLiteral("big.conf"), QByteArray(Dvbv5Text::MaxFileBytes + 1, '#'));
    r = ReadChannelFile(big);
    QVERIFY2(r.error.contains(QStringLiteral("larger than 16 MiB")), qPrintable(r.error));
}

void ChannelFileTest::writtenFileReadsBack()
{
    QList<Transponder> list;
    Transponder a;
    a.name = QStringLiteral("TPOINT01");
    a.deliverySystem = QStringLiteral("DVBS2");
    a.frequency = 11778000;
    a.polarization = Transponder::Polarization::Vertical;
    a.symbolRate = 27500000;
    a.innerFec = QStringLiteral("9/10");
    a.modulation = QStringLiteral("PSK/8");
    a.inversion = QStringLiteral("OFF");
    list << a;
    a.name = QStringLiteral("M\u00E9xico");
    a.deliverySystem = QStringLiteral("DVBS");
    a.modulation = QStringLiteral("QPSK");
    a.polarization = Transponder::Polarization::Left;
    list << a;
    const QString path = write(QStringLiteral("written.conf"), Dvbv5Text::Write(list, "two points"));
    const ChannelFileResult byReader = ReadChannelFile(path);
    QVERIFY2(byReader.ok, qPrintable(byReader.error));
    QCOMPARE(byReader.transponders, list);
    QCOMPARE(ReadChannelFileBuiltIn(path).transponders, list);
}

void ChannelFileTest::zapFile()
{
    if (!ChannelFilesByLibrary())
        QSKIP("only libdvbv5 reads zap files");
    const QString path = write(QStringLiteral("channels.zap"), "# a zap file\nDas Erste:11494:h:22000:101:102:28106\nArte:10744:V:22000:401:402:28724\n");
    const ChannelFileResult r = ReadChannelFile(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.format, QStringLiteral("zap"));
    QCOMPARE(r.transponders.size(), 2);
    QCOMPARE(r.transponders[1].polarization, Transponder::Polarization::Vertical);
    QCOMPARE(r.transponders[0].name, QStringLiteral("Das Erste"));
    QCOMPARE(r.transponders[0].frequency, 11494000u);
    // libdvbv5 1.22 reads no polarisation from zap lines; the line's own field gives it.
    QCOMPARE(r.transponders[0].polarization, Transponder::Polarization::Horizontal);
    QCOMPARE(r.transponders[0].symbolRate, std::optional<std::uint32_t>(22000000));
}

void ChannelFileTest::satelliteTables()
{
    QTemporaryDir a;
    QTemporaryDir b;
    for (const auto& [dir, name] : {std::pair{&a, "Hotbird-13.0E"}, {&a, "Hispasat-30.0W"}, {&b, "Astra-19.2E"},
                                    {&b, "hotbird-13.0E"}}) {
        QFile f(dir->filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    qputenv("KESTRALIN_DVB_TABLES", (a.path() + QDir::listSeparator() + b.path()).toLocal8Bit());
    const auto list = SatelliteTables::List();
    QCOMPARE(list.size(), 3); // the first folder's Hotbird wins
    QCOMPARE(list[0].name, QStringLiteral("Astra-19.2E"));
    QCOMPARE(list[1].name, QStringLiteral("Hispasat-30.0W"));
    QCOMPARE(list[1].position, QStringLiteral("30.0W"));
    QCOMPARE(list[1].longitude, -30.0);
    QCOMPARE(SatelliteTables::Find(QStringLiteral("HOTBIRD-13.0E")).path, a.filePath(QStringLiteral("Hotbird-13.0E")));
    QVERIFY(SatelliteTables::Find(QStringLiteral("../a/Hotbird-13.0E")).path.isEmpty());
    QVERIFY(SatelliteTables::Find(QStringLiteral("Nothing")).path.isEmpty());
    QVERIFY(SatelliteTables::Matches(list[2], QStringLiteral("hot")));
    QVERIFY(SatelliteTables::Matches(list[2], QStringLiteral("13E")));
    QVERIFY(SatelliteTables::Matches(list[2], QStringLiteral("13")));
    QVERIFY(SatelliteTables::Matches(list[1], QStringLiteral("30W")));
    QVERIFY(SatelliteTables::Matches(list[1], QStringLiteral("-30")));
    QVERIFY(!SatelliteTables::Matches(list[1], QStringLiteral("30E")));
    QVERIFY(!SatelliteTables::Matches(list[0], QStringLiteral("13E")));
    qunsetenv("KESTRALIN_DVB_TABLES");
}

QTEST_APPLESS_MAIN(ChannelFileTest)
#include "channel_file_test.moc"
