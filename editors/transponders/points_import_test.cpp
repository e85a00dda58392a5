// SPDX-License-Identifier: GPL-3.0-or-later
// Filling points from a table, selections and their errors, and export then
// import giving the same sixteen points.
#include "editors/transponders/channel_file.h"
#include "editors/transponders/points_export.h"
#include "editors/transponders/points_import.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

Transponder tp(std::uint32_t freq, const char* pol, const char* mod = "")
{
    Transponder t;
    t.deliverySystem = QStringLiteral("DVBS2");
    t.frequency = freq;
    t.polarization = Transponder::PolarizationFromText(QLatin1String(pol)).value_or(Transponder::Polarization::None);
    t.symbolRate = 27500000;
    t.modulation = QLatin1String(mod);
    return t;
}

// Twenty transponders: every third cannot be imported (no modulation).
QList<Transponder> table()
{
    QList<Transponder> list;
    for (int i = 0; i < 20; ++i)
        list << tp(10800000 + 20000 * i, i % 2 ? "H" : "V", i % 3 == 2 ? "" : "PSK/8");
    return list;
}

} // namespace

class PointsImportTest : public QObject {
    Q_OBJECT
private slots:
    void fillsInTableOrder();
    void selection_data();
    void selection();
    void parseSelection_data();
    void parseSelection();
    void exportThenImport_data();
    void exportThenImport();
};

void PointsImportTest::fillsInTableOrder()
{
    TProfile profile(nullptr);
    profile.SetDefaults();
    TProfile before(nullptr);
    before.SetDefaults();
    const auto rows = PointsImport::Rows(table(), BandSetup::FromProfile(profile), ModelUnknown);
    const auto r = PointsImport::Apply(profile, rows, {}, 5);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.filled.size(), 12);     // points 5..16
    QCOMPARE(r.leftOut, 14 - 12);      // 14 importable of 20
    QCOMPARE(r.numbers.first(), 1);
    QCOMPARE(r.numbers.at(2), 4);      // 3 cannot be imported
    for (int k = 0; k < 4; ++k)
        QCOMPARE(profile.Point(k), before.Point(k)); // the rest untouched
    QCOMPARE(profile.GetPointFreq(4), 10800000u - 9750000u);
    QCOMPARE(profile.GetPointName(6), QByteArray("10860H  "));
    QCOMPARE(profile.Config(), before.Config());   // the configuration is not changed
}

void PointsImportTest::selection_data()
{
    QTest::addColumn<QList<int>>("select");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<int>>("filled");
    QTest::newRow("three from 1") << QList<int>{1, 4, 7} << 1 << QString() << QList<int>{0, 1, 2};
    QTest::newRow("in the order given") << QList<int>{7, 1} << 15 << QString() << QList<int>{14, 15};
    QTest::newRow("one not importable") << QList<int>{1, 3} << 1 << "transponder 3 cannot be imported: DVB-S2 without a modulation" << QList<int>{};
    QTest::newRow("beyond the table") << QList<int>{21} << 1 << "transponder 21: the table has 20" << QList<int>{};
    QTest::newRow("twice") << QList<int>{1, 1} << 1 << "transponder 1 is selected twice" << QList<int>{};
    QTest::newRow("more than the points left") << QList<int>{1, 2, 4} << 15 << "3 transponders selected, but points 15 to 16 are only 2" << QList<int>{};
    QTest::newRow("start 0") << QList<int>{1} << 0 << "the first point to fill must be 1 to 16, not 0" << QList<int>{};
    QTest::newRow("start 17") << QList<int>{1} << 17 << "must be 1 to 16, not 17" << QList<int>{};
}

void PointsImportTest::selection()
{
    QFETCH(QList<int>, select);
    QFETCH(int, start);
    QFETCH(QString, error);
    QFETCH(QList<int>, filled);
    TProfile profile(nullptr);
    profile.SetDefaults();
    TProfile before(nullptr);
    before.SetDefaults();
    const auto rows = PointsImport::Rows(table(), BandSetup::FromProfile(profile), ModelUnknown);
    const auto r = PointsImport::Apply(profile, rows, select, start);
    if (!error.isEmpty()) {
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        for (int k = 0; k < PointCount; ++k)
            QCOMPARE(profile.Point(k), before.Point(k)); // nothing written
        return;
    }
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.filled, filled);
    for (qsizetype i = 0; i < filled.size(); ++i)
        QCOMPARE(profile.Point(filled[i]), *rows[select[i] - 1].mapping.point);
}

void PointsImportTest::parseSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers"); // empty: an error
    QTest::newRow("list") << "1,4,7" << QList<int>{1, 4, 7};
    QTest::newRow("blanks") << " 2 , 3" << QList<int>{2, 3};
    QTest::newRow("range") << "3-5,9" << QList<int>{3, 4, 5, 9};
    QTest::newRow("zero") << "0" << QList<int>{};
    QTest::newRow("word") << "a" << QList<int>{};
    QTest::newRow("empty part") << "1,,2" << QList<int>{};
    QTest::newRow("backwards range") << "5-3" << QList<int>{};
    QTest::newRow("huge") << "1-99999999" << QList<int>{};
}

void PointsImportTest::parseSelection()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);
    QString error;
    const auto parsed = PointsImport::ParseSelection(text, &error);
    if (numbers.isEmpty()) {
        QVERIFY(!parsed);
        QVERIFY(!error.isEmpty());
    } else {
        QVERIFY2(parsed, qPrintable(error));
        QCOMPARE(*parsed, numbers);
    }
}

void PointsImportTest::exportThenImport_data()
{
    QTest::addColumn<bool>("cBand");
    QTest::addColumn<bool>("filled");
    QTest::newRow("default points") << false << false;
    QTest::newRow("imported points") << false << true;
    QTest::newRow("C band") << true << false;
}

void PointsImportTest::exportThenImport()
{
    QFETCH(bool, cBand);
    QFETCH(bool, filled);
    TProfile profile(nullptr);
    profile.SetDefaults();
    if (cBand) {
        profile.SetSatBand(170);
        for (int k = 0; k < PointCount; ++k)
            profile.SetPointR22kHz(k, 0);
    }
    if (filled) {
        const auto rows = PointsImport::Rows(table(), BandSetup::FromProfile(profile), ModelUnknown);
        QVERIFY(PointsImport::Apply(profile, rows, {2, 4, 5}, 3).ok);
        profile.SetPointName(3, "SAT1");
        profile.SetPointSpecInv(3, 1);
        profile.SetPointCodeRate(4, 12);
    }
    QVERIFY(PointsExport::Notes(profile).isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("points.conf"));
    QCOMPARE(PointsExport::Write(path, PointsExport::Text(profile, QStringLiteral("test.pro"))), std::nullopt);

    const ChannelFileResult read = ReadChannelFile(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.transponders.size(), PointCount);
    QCOMPARE(read.transponders[0].name, QStringLiteral("TPOINT01"));

    TProfile fresh(nullptr);
    fresh.SetDefaults();
    if (cBand)
        fresh.SetSatBand(170);
    // Every point differs first, so the import must write each field.
    for (int k = 0; k < PointCount; ++k)
        PointsImport::StorePoint(fresh, k, DetPoint{1, 2, 0, 3, 4, 1, "XXXXXXXX", 1, 3});
    const auto rows = PointsImport::Rows(read.transponders, BandSetup::FromProfile(fresh), ModelUnknown);
    const auto r = PointsImport::Apply(fresh, rows, {}, 1);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.filled.size(), PointCount);
    for (int k = 0; k < PointCount; ++k)
        QCOMPARE(fresh.Point(k), profile.Point(k));
}

QTEST_APPLESS_MAIN(PointsImportTest)
#include "points_import_test.moc"
