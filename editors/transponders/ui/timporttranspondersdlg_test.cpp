// SPDX-License-Identifier: GPL-3.0-or-later
// The import dialog offscreen, and the detection points editor's import and
// export: the checked transponders fill the points, Cancel undoes them.
#include "editors/transponders/ui/timporttranspondersdlg.h"

#include "editors/ui/modal_watcher.h"
#include "editors/ui/tdetpointsdlg.h"
#include "editors/ui/tformerror.h"
#include "editors/transponders/channel_file.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Six transponders: 2 (APSK) and 5 (DVB-T) cannot be imported.
const char* const Table =
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 11034000\n\tPOLARIZATION = VERTICAL\n\tSYMBOL_RATE = 27500000\n\tINNER_FEC = 3/4\n"
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 10719000\n\tPOLARIZATION = VERTICAL\n\tSYMBOL_RATE = 27500000\n\tMODULATION = APSK/16\n"
    "[Sky UK]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 11362000\n\tPOLARIZATION = HORIZONTAL\n\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 2/3\n\tMODULATION = PSK/8\n"
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 12188000\n\tPOLARIZATION = HORIZONTAL\n\tSYMBOL_RATE = 27500000\n\tINNER_FEC = 5/6\n\tINVERSION = ON\n"
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBT\n\tFREQUENCY = 474000000\n"
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 10971000\n\tPOLARIZATION = HORIZONTAL\n\tSYMBOL_RATE = 29700000\n";

struct FixedModel : DetectedModelSource {
    int GetDetectedModel() const override { return ModelUnknown; }
};

} // namespace

class ImportTranspondersDlgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void searchesAndLists();
    void sortsAndCountsChecks();
    void keyboardChecks();
    void editorImportFillsAndOkKeeps();
    void editorCancelUndoesTheImport();
    void editorExportReadsBack();

private:
    QTemporaryDir m_tables;
};

void ImportTranspondersDlgTest::initTestCase()
{
    QVERIFY(m_tables.isValid());
    for (const char* name : {"Hotbird-13.0E", "Hispasat-30.0W", "Astra-19.2E"}) {
        QFile f(m_tables.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Table);
    }
    qputenv("KESTRALIN_DVB_TABLES", m_tables.path().toLocal8Bit());
}

void ImportTranspondersDlgTest::searchesAndLists()
{
    TImportTranspondersDlg dlg(nullptr, BandSetup{0, 9750, 10600, 5150, 0}, ModelUnknown);
    QCOMPARE(dlg.Satellites()->count(), 3);
    dlg.findChild<QLineEdit*>(QStringLiteral("EdSearch"))->setText(QStringLiteral("30W"));
    QCOMPARE(dlg.Satellites()->count(), 1);
    QCOMPARE(dlg.Satellites()->item(0)->text(), QStringLiteral("Hispasat-30.0W"));
    dlg.SetSearch(QStringLiteral("bird"));
    QCOMPARE(dlg.Satellites()->count(), 1);
    dlg.Satellites()->setCurrentRow(0); // choosing loads the table
    QCOMPARE(dlg.TableName(), QStringLiteral("Hotbird-13.0E"));
    QCOMPARE(dlg.Table()->rowCount(), 6);
    QVERIFY2(dlg.findChild<QLabel*>(QStringLiteral("SourceLabel"))->text().contains(QStringLiteral("6 transponders, 4 importable")),
             qPrintable(dlg.findChild<QLabel*>(QStringLiteral("SourceLabel"))->text()));
    // Those that cannot be imported are greyed, not checkable, and say why.
    const QTableWidgetItem* apsk = dlg.Table()->item(1, TImportTranspondersDlg::ColNumber);
    QVERIFY(!(apsk->flags() & Qt::ItemIsUserCheckable));
    QCOMPARE(apsk->foreground().color(), dlg.palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(apsk->flags() & Qt::ItemIsEnabled); // the keyboard goes through it
    QVERIFY(dlg.Table()->item(1, TImportTranspondersDlg::ColPoint)->text().contains(QStringLiteral("APSK/16")));
    QVERIFY(dlg.Table()->item(0, TImportTranspondersDlg::ColNumber)->flags() & Qt::ItemIsUserCheckable);
    dlg.SetChecked(2, true); // ignored
    QCOMPARE(dlg.Checked(), QList<int>{});
    QVERIFY(!dlg.OKBtn()->isEnabled());
}

void ImportTranspondersDlgTest::sortsAndCountsChecks()
{
    TImportTranspondersDlg dlg(nullptr, BandSetup{0, 9750, 10600, 5150, 0}, ModelUnknown);
    QVERIFY(dlg.LoadSatellite(QStringLiteral("Astra-19.2E")));
    dlg.Table()->sortByColumn(TImportTranspondersDlg::ColFrequency, Qt::AscendingOrder);
    QCOMPARE(dlg.Table()->item(0, TImportTranspondersDlg::ColNumber)->text(), QStringLiteral("2")); // 10719
    QCOMPARE(dlg.Table()->item(1, TImportTranspondersDlg::ColNumber)->text(), QStringLiteral("6")); // 10971
    QCOMPARE(dlg.Table()->item(5, TImportTranspondersDlg::ColNumber)->text(), QStringLiteral("5")); // 474000
    dlg.SetChecked(6, true);
    dlg.SetChecked(1, true);
    dlg.SetChecked(4, true);
    QCOMPARE(dlg.Checked(), (QList<int>{1, 4, 6})); // in the table's order, whatever the sort
    QVERIFY(dlg.OKBtn()->isEnabled());
    dlg.SetStartPoint(15);
    QVERIFY(!dlg.OKBtn()->isEnabled());
    QCOMPARE(dlg.Status()->text(), QStringLiteral("3 checked, but points 15 to 16 are only 2."));
    dlg.SetStartPoint(14);
    QCOMPARE(dlg.Status()->text(), QStringLiteral("3 checked: points 14 to 16."));
    QVERIFY(dlg.OKBtn()->isEnabled());
    dlg.findChild<QPushButton*>(QStringLiteral("CheckNoneBtn"))->click();
    QCOMPARE(dlg.Checked(), QList<int>{});
    dlg.SetStartPoint(15);
    dlg.findChild<QPushButton*>(QStringLiteral("CheckAllBtn"))->click();
    QCOMPARE(dlg.Checked().size(), 2); // as many as points remain
    // A file that cannot be read says why and leaves an empty table.
    QVERIFY(!dlg.LoadFile(m_tables.filePath(QStringLiteral("missing.conf"))));
    QCOMPARE(dlg.Table()->rowCount(), 0);
    QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("SourceLabel"))->text().contains(QStringLiteral("No such file")));
}

void ImportTranspondersDlgTest::keyboardChecks()
{
    TImportTranspondersDlg dlg(nullptr, BandSetup{0, 9750, 10600, 5150, 0}, ModelUnknown);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Typing a position and Enter in the search box takes its satellite to the table.
    auto* search = dlg.findChild<QLineEdit*>(QStringLiteral("EdSearch"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("30W"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(dlg.result(), 0); // still open
    QCOMPARE(dlg.TableName(), QStringLiteral("Hispasat-30.0W"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.Table()));
    QVERIFY(dlg.LoadSatellite(QStringLiteral("Hotbird-13.0E")));
    dlg.Table()->setFocus();
    // The cursor walks through a row that cannot be imported (2); Space there checks nothing.
    QCOMPARE(dlg.Table()->currentRow(), 0);
    QTest::keyClick(dlg.Table(), Qt::Key_Down);
    QCOMPARE(dlg.Table()->currentRow(), 1);
    QTest::keyClick(dlg.Table(), Qt::Key_Space);
    QCOMPARE(dlg.Checked(), QList<int>{});
    QTest::keyClick(dlg.Table(), Qt::Key_Down);
    QTest::keyClick(dlg.Table(), Qt::Key_Space);
    QCOMPARE(dlg.Checked(), QList<int>{3});
    // Numbers in the user's notation (a decimal comma here).
    QCOMPARE(dlg.Table()->item(0, TImportTranspondersDlg::ColFrequency)->text(), QStringLiteral("11034,0"));
    QTest::keyClick(dlg.Table(), Qt::Key_Space);
    QCOMPARE(dlg.Checked(), QList<int>{});
    QTest::keyClick(dlg.Table(), Qt::Key_Space);
    QVERIFY(dlg.OKBtn()->isEnabled());
    QTest::keyClick(&dlg, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

namespace {

struct EditorFixture {
    FileLines lines;
    FixedModel model;
    TProfile profile{&lines};
    int modified = 0;
    TFormError formError;
    TDetPointsDlg dlg{nullptr, profile, model, formError, [this] { ++modified; }};
    ModalWatcher watcher{&dlg};

    EditorFixture()
    {
        profile.SetDefaults();
        // Transponders 1 and 4 of Hotbird into points 3 and 4.
        watcher.On(QStringLiteral("TImportTranspondersDlg"), [](QWidget* w) {
            auto* import = static_cast<TImportTranspondersDlg*>(w);
            if (!import->LoadSatellite(QStringLiteral("Hotbird-13.0E")))
                return false;
            import->SetChecked(1, true);
            import->SetChecked(4, true);
            import->SetStartPoint(3);
            import->OKBtn()->click();
            return true;
        });
    }
    bool open()
    {
        dlg.open();
        QApplication::setActiveWindow(&dlg);
        return QTest::qWaitForWindowActive(&dlg);
    }
    void import()
    {
        dlg.findChild<QPushButton*>(QStringLiteral("ImportBtn"))->click();
    }
};

} // namespace

void ImportTranspondersDlgTest::editorImportFillsAndOkKeeps()
{
    EditorFixture f;
    TProfile before(nullptr);
    before.SetDefaults();
    QVERIFY(f.open());
    f.import();
    QCOMPARE(f.profile.GetPointFreq(2), 11034000u - 9750000u);
    QCOMPARE(f.profile.GetPointName(2), QByteArray("11034V  "));
    QCOMPARE(f.profile.GetPointFreq(3), 12188000u - 10600000u);
    QCOMPARE(f.profile.GetPointR22kHz(3), 1);
    QCOMPARE(f.profile.GetPointSpecInv(3), 1);
    QCOMPARE(f.profile.GetPointCodeRate(3), 4); // 5/6
    for (int k : {0, 1, 4, 5, 15})
        QCOMPARE(f.profile.Point(k), before.Point(k));
    // The first point filled is shown, its values in the boxes.
    QCOMPARE(f.dlg.findChild<QLineEdit*>(QStringLiteral("EdMPIndex"))->text(), QStringLiteral("3"));
    QCOMPARE(f.dlg.findChild<QLineEdit*>(QStringLiteral("EdName"))->text(), QStringLiteral("11034V  "));
    QCOMPARE(f.dlg.findChild<QLineEdit*>(QStringLiteral("EdFreqDLMHz"))->text(), QStringLiteral("11034,0").replace(QLatin1Char(','), QLocale().decimalPoint()));
    QCOMPARE(f.modified, 0);
    f.dlg.OKBtn()->click();
    QCOMPARE(f.dlg.result(), int(QDialog::Accepted));
    QCOMPARE(f.modified, 1);
    QCOMPARE(f.profile.GetPointName(3), QByteArray("12188H  "));
}

void ImportTranspondersDlgTest::editorCancelUndoesTheImport()
{
    EditorFixture f;
    TProfile before(nullptr);
    before.SetDefaults();
    QVERIFY(f.open());
    f.import();
    QVERIFY(!(f.profile.Point(2) == before.Point(2)));
    f.dlg.CancelBtn()->click();
    QCOMPARE(f.dlg.result(), int(QDialog::Rejected));
    for (int k = 0; k < PointCount; ++k)
        QCOMPARE(f.profile.Point(k), before.Point(k));
    QCOMPARE(f.modified, 0);
}

void ImportTranspondersDlgTest::editorExportReadsBack()
{
    EditorFixture f;
    QVERIFY(f.open());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("points.conf"));
    f.dlg.askExportFile = [&](const QString&) { return path; };
    f.dlg.findChild<QLineEdit*>(QStringLiteral("EdName"))->setText(QStringLiteral("SAT1"));
    f.dlg.findChild<QPushButton*>(QStringLiteral("ExportBtn"))->click();
    const ChannelFileResult read = ReadChannelFile(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.transponders.size(), PointCount);
    // The shown point is stored first, as a move stores it.
    QCOMPARE(read.transponders[0].name, QStringLiteral("SAT1"));
    QCOMPARE(read.transponders[0].frequency, 11778000u);
    QCOMPARE(read.transponders[1].name, QStringLiteral("TPOINT02"));
}

int main(int argc, char** argv)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication app(argc, argv);
    ImportTranspondersDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "timporttranspondersdlg_test.moc"
