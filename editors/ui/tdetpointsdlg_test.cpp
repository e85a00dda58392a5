// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tdetpointsdlg.h"

#include "editors/ui/modal_watcher.h"
#include "editors/ui/tformerror.h"
#include "editors/ui/tupdown.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

struct FixedModel : DetectedModelSource {
    int code = ModelUnknown;
    int GetDetectedModel() const override { return code; }
};

struct PointsDialogFixture {
    FileLines lines;
    FixedModel model;
    TProfile profile{&lines};
    int modified = 0;
    TFormError formError;
    TDetPointsDlg dlg{nullptr, profile, model, formError, [this] { ++modified; }};
    ModalWatcher watcher{&dlg};

    PointsDialogFixture() { profile.SetDefaults(); }
    template <typename T>
    T* child(const char* name) { return dlg.findChild<T*>(QString::fromLatin1(name)); }
    QLineEdit* box(const char* name) { return child<QLineEdit>(name); }
    TUpDown* selector() { return child<TUpDown>("UpDown1"); }
    bool open()
    {
        dlg.open();
        QApplication::setActiveWindow(&dlg);
        return QTest::qWaitForWindowActive(&dlg);
    }
    void type(const char* name, const QString& text)
    {
        QLineEdit* edit = box(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    size_t errorWindows() const
    {
        size_t n = 0;
        for (const auto& s : watcher.SeenWindows())
            n += s.className == QLatin1String("TFormError");
        return n;
    }
};

void clickRadio(QRadioButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

} // namespace

class TDetPointsDlgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void opensAndFollowsTheTone()
    {
        PointsDialogFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.dlg.windowTitle(), QStringLiteral("Detection points editor"));
        QCOMPARE(f.box("EdMPIndex")->text(), QStringLiteral("1"));
        QCOMPARE(f.box("EdFreqMHz")->text(), QStringLiteral("1178,0"));
        QCOMPARE(f.box("OscFreq")->text(), QStringLiteral("10600,0"));
        QCOMPARE(f.box("EdFreqDLMHz")->text(), QStringLiteral("11778,0"));
        QVERIFY(!f.box("OscFreq")->isEnabled());
        QVERIFY(!f.box("EdFreqDLMHz")->isEnabled());
        QCOMPARE(f.box("EdFreqMHz")->maxLength(), 6);
        QCOMPARE(f.box("EdSymRate")->maxLength(), 5);
        QCOMPARE(f.box("EdName")->text(), QStringLiteral("TPOINT01"));
        QCOMPARE(f.child<QComboBox>("CodeRateCBox")->currentText(), QStringLiteral("3/4"));
        QVERIFY(!f.child<QComboBox>("Const")->isEnabled());
        QCOMPARE(f.child<QCheckBox>("SpecInvCBox")->toolTip(), QStringLiteral("Autodetected, if not specified"));
        QVERIFY(f.selector()->isEnabled());

        clickRadio(f.child<QRadioButton>("R22kHzGroupItem1"));
        QCOMPARE(f.box("OscFreq")->text(), QStringLiteral("9750,0"));
        QCOMPARE(f.box("EdFreqDLMHz")->text(), QStringLiteral("10928,0"));
        QVERIFY(!f.selector()->isEnabled());
        QVERIFY(f.watcher.SeenWindows().empty());
        f.dlg.reject();
    }

    void typingLocksUntilCheckPasses()
    {
        PointsDialogFixture f;
        QVERIFY(f.open());
        f.type("EdFreqMHz", QStringLiteral("3000"));
        QCOMPARE(f.box("EdFreqDLMHz")->text(), QStringLiteral("13600,0"));
        QVERIFY(!f.selector()->isEnabled());
        // Nor do the keys of the index box move a locked selector.
        QTest::keyClick(f.box("EdMPIndex"), Qt::Key_Up);
        QCOMPARE(f.box("EdMPIndex")->text(), QStringLiteral("1"));

        QTest::mouseClick(f.child<QPushButton>("CheckBtn"), Qt::LeftButton);
        QTRY_COMPARE(f.errorWindows(), size_t(1));
        QCOMPARE(f.watcher.SeenWindows()[0].title, QStringLiteral("Error"));
        QVERIFY(!f.selector()->isEnabled());
        QTRY_COMPARE(f.dlg.focusWidget(), f.box("EdFreqMHz"));

        // OK with the range error stores nothing and stays open.
        f.child<QPushButton>("OKBtn")->click();
        QTRY_COMPARE(f.errorWindows(), size_t(2));
        QVERIFY(f.dlg.isVisible());
        QCOMPARE(f.profile.GetPointFreq(0), 1178000u);

        f.type("EdFreqMHz", QStringLiteral("1200,1"));
        f.child<QPushButton>("CheckBtn")->click();
        QVERIFY(f.selector()->isEnabled());
        QTest::keyClick(f.box("EdMPIndex"), Qt::Key_Up);
        QCOMPARE(f.box("EdMPIndex")->text(), QStringLiteral("2"));
        QCOMPARE(f.profile.GetPointFreq(0), 1200100u);
        QCOMPARE(f.box("EdFreqMHz")->text(), QStringLiteral("1158,5"));
        QCOMPARE(f.errorWindows(), size_t(2));
        f.dlg.reject();
        // Cancel undid the point stored by the move.
        QCOMPARE(f.profile.GetPointFreq(0), 1178000u);
    }

    void computedValuesAreNotCut()
    {
        PointsDialogFixture f;
        f.profile.SetFreqOption(1);
        f.profile.SetPointR22kHz(0, 0);
        QVERIFY(f.open());
        f.type("EdFreqDLMHz", QStringLiteral("5"));
        QCOMPARE(f.box("EdFreqMHz")->text(), QStringLiteral("-9745,0"));
        // Typing is still held to the box's limit.
        f.type("EdFreqDLMHz", QStringLiteral("123456789"));
        QCOMPARE(f.box("EdFreqDLMHz")->text(), QStringLiteral("1234567"));
        QCOMPARE(f.box("EdFreqMHz")->text(), QStringLiteral("1224817,0"));
        f.dlg.reject();
    }

    void badTextShowsOnLeaving()
    {
        // No message while the user types; leaving the box shows it, and the
        // box keeps the focus and the text.
        PointsDialogFixture f;
        QVERIFY(f.open());
        f.type("EdFreqMHz", QStringLiteral("12a"));
        QTest::qWait(50);
        QVERIFY(f.watcher.SeenWindows().empty());
        QCOMPARE(f.box("EdFreqDLMHz")->text(), QStringLiteral("10612,0"));
        QTest::keyClick(f.box("EdFreqMHz"), Qt::Key_Tab);
        QTRY_VERIFY(!f.watcher.SeenWindows().empty());
        QCOMPARE(f.watcher.SeenWindows().back().title, QStringLiteral("Kestralin error"));
        QCOMPARE(f.watcher.SeenWindows().back().text, QStringLiteral("'12a' is not a valid floating point value"));
        QCOMPARE(f.box("EdFreqMHz")->text(), QStringLiteral("12a"));
        QTRY_COMPARE(f.dlg.focusWidget(), f.box("EdFreqMHz"));
        QCOMPARE(f.watcher.SeenWindows().size(), size_t(1));
        f.dlg.reject();
    }

    // Whatever is typed into a number box, after clearing it key by key, is
    // stored as typed or refused with a message; never turned into another
    // number. refused: the dialog stays open and the point is unchanged.
    void typedNumbersAreStoredAsTyped_data()
    {
        QTest::addColumn<int>("freqOption");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");     // the box's text after typing
        QTest::addColumn<qint64>("freqKHz");    // stored, -1: refused
        QTest::addColumn<int>("symRate");
        QTest::newRow("first IF with a tenth") << 0 << "EdFreqMHz" << "1450,5" << "1450,5" << qint64(1450500) << 27500;
        QTest::newRow("first IF, whole") << 0 << "EdFreqMHz" << "2150" << "2150" << qint64(2150000) << 27500;
        QTest::newRow("first IF negative") << 0 << "EdFreqMHz" << "-100" << "-100" << qint64(-1) << 27500;
        QTest::newRow("first IF half typed") << 0 << "EdFreqMHz" << "," << "," << qint64(-1) << 27500;
        QTest::newRow("downlink with a tenth") << 1 << "EdFreqDLMHz" << "11000,5" << "11000,5" << qint64(1250500) << 27500;
        QTest::newRow("downlink negative") << 1 << "EdFreqDLMHz" << "-100" << "-100" << qint64(-1) << 27500;
        QTest::newRow("symbol rate") << 0 << "EdSymRate" << "22000" << "22000" << qint64(1178000) << 22000;
        QTest::newRow("symbol rate negative") << 0 << "EdSymRate" << "-100" << "-100" << qint64(-1) << 27500;
    }
    void typedNumbersAreStoredAsTyped()
    {
        QFETCH(int, freqOption);
        QFETCH(QString, box);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(qint64, freqKHz);
        QFETCH(int, symRate);
        PointsDialogFixture f;
        f.profile.SetFreqOption(std::uint8_t(freqOption));
        f.profile.SetPointR22kHz(0, 0);  // 9750 MHz
        const DetPoint before = f.profile.Point(0);
        QVERIFY(f.open());
        QLineEdit* edit = f.box(box.toLatin1().constData());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        while (!edit->text().isEmpty()) {
            const QString was = edit->text();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QVERIFY2(edit->text() != was, "Backspace did nothing");
        }
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), shown);
        QTest::qWait(20);
        QVERIFY(f.watcher.SeenWindows().empty());  // nothing while typing

        f.child<QPushButton>("CheckBtn")->click();
        f.child<QPushButton>("OKBtn")->click();
        if (freqKHz < 0) {
            QTRY_VERIFY(!f.watcher.SeenWindows().empty());
            QVERIFY(f.dlg.isVisible());
            QVERIFY(f.profile.Point(0) == before);
            QCOMPARE(edit->text(), shown);
            QCOMPARE(f.modified, 0);
            f.dlg.reject();
            return;
        }
        QTRY_VERIFY(!f.dlg.isVisible());
        QVERIFY(f.watcher.SeenWindows().empty());
        QCOMPARE(qint64(f.profile.GetPointFreq(0)), freqKHz);
        QCOMPARE(int(f.profile.GetPointSymRate(0)), symRate);
    }

    void standardAndConstellation()
    {
        PointsDialogFixture f;
        f.model.code = ModelKestralin;
        QVERIFY(f.open());
        auto* dvb = f.child<QComboBox>("DVB");
        auto* constel = f.child<QComboBox>("Const");
        auto* codes = f.child<QComboBox>("CodeRateCBox");
        dvb->setCurrentIndex(1);
        emit dvb->activated(1);
        QCOMPARE(constel->currentText(), QStringLiteral("8PSK"));
        QVERIFY(constel->isEnabled());
        QCOMPARE(codes->currentText(), QStringLiteral("2/3"));
        QCOMPARE(codes->count(), 6);
        constel->setCurrentIndex(0);
        emit constel->activated(0);
        QCOMPARE(codes->count(), 11);
        QCOMPARE(codes->currentText(), QStringLiteral("3/4"));
        QVERIFY(f.selector()->isEnabled());

        dvb->setCurrentIndex(2);
        emit dvb->activated(2);
        QCOMPARE(f.box("EdSymRate")->text(), QStringLiteral("20000"));
        QVERIFY(!f.box("EdSymRate")->isEnabled());
        QCOMPARE(codes->currentText(), QStringLiteral("6/7"));
        f.child<QPushButton>("OKBtn")->click();
        QVERIFY(!f.dlg.isVisible());
        QCOMPARE(f.dlg.result(), int(QDialog::Accepted));
        QCOMPARE(int(f.profile.GetPointDVB(0)), 2);
        QCOMPARE(int(f.profile.GetPointSymRate(0)), 20000);
        QCOMPARE(int(f.profile.GetPointCodeRate(0)), 5);
        QCOMPARE(f.modified, 1);
    }

    void symbolRateOfModel()
    {
        PointsDialogFixture f;
        f.model.code = ModelKestralin;
        QVERIFY(f.open());
        f.type("EdSymRate", QStringLiteral("1999"));
        QVERIFY(!f.selector()->isEnabled());
        f.child<QPushButton>("OKBtn")->click();
        QTRY_COMPARE(f.errorWindows(), size_t(1));
        QTRY_COMPARE(f.dlg.focusWidget(), f.box("EdSymRate"));
        QVERIFY(f.dlg.isVisible());
        f.type("EdSymRate", QStringLiteral("45000"));
        f.child<QPushButton>("OKBtn")->click();
        QVERIFY(!f.dlg.isVisible());
        QCOMPARE(int(f.profile.GetPointSymRate(0)), 45000);
    }

    void symbolRateBeyondTheFieldWithNothingDetected()
    {
        // The error window lists the KESTRALIN limits, which do not apply:
        // the message says what does.
        PointsDialogFixture f;
        QVERIFY(f.open());
        f.type("EdSymRate", QStringLiteral("99999"));
        f.child<QPushButton>("CheckBtn")->click();
        QTRY_VERIFY(!f.watcher.SeenWindows().empty());
        QCOMPARE(f.errorWindows(), size_t(0));
        QCOMPARE(f.watcher.SeenWindows().back().title, QStringLiteral("Kestralin error"));
        QCOMPARE(f.watcher.SeenWindows().back().text,
                 QStringLiteral("Symbol rate out of range: 0 - 65535 (no equipment detected yet)"));
        QVERIFY(!f.selector()->isEnabled());
        QTRY_COMPARE(f.dlg.focusWidget(), f.box("EdSymRate"));
        f.dlg.reject();
    }

    void openingOutOfRangeShowsTheErrorWindow()
    {
        PointsDialogFixture f;
        f.profile.SetPointFreq(0, 800000);
        f.dlg.open();
        QTRY_COMPARE(f.errorWindows(), size_t(1));
        QVERIFY(!f.selector()->isEnabled());
        f.dlg.close();
        QCOMPARE(f.dlg.result(), int(QDialog::Rejected));
        QCOMPARE(f.profile.GetPointFreq(0), 800000u);
    }

    void closeBoxActsAsCancel()
    {
        PointsDialogFixture f;
        const TProfile before = f.profile;
        QVERIFY(f.open());
        f.type("EdName", QStringLiteral("SAT1"));
        QTest::mouseClick(f.selector()->UpButton(), Qt::LeftButton);
        QCOMPARE(f.profile.GetPointName(0), QByteArray("SAT1    "));
        f.dlg.close();
        for (int k = 0; k < PointCount; ++k)
            QVERIFY(f.profile.Point(k) == before.Point(k));
        QCOMPARE(f.modified, 0);
    }

    void nameTakesLatin1Bytes()
    {
        // The equipment holds one byte per character: what cannot be one is
        // refused as it is typed, the rest is stored as typed, padded.
        PointsDialogFixture f;
        QVERIFY(f.open());
        QLineEdit* name = f.box("EdName");
        name->setFocus();
        name->selectAll();
        for (QChar c : QStringLiteral("M\u00DCN\u20AC\u00E9")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(name, &press);
        }
        QCOMPARE(name->text(), QStringLiteral("M\u00DCN\u00E9"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!f.dlg.isVisible());
        QCOMPARE(f.profile.GetPointName(0), QByteArray("M\xDCN\xE9    "));
        QCOMPARE(f.modified, 1);
    }

    void errorWindow()
    {
        TFormError w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Error"));
        QCOMPARE(w.size(), QSize(385, 220));
        QStringList shown;
        for (const QLabel* l : w.findChildren<QLabel*>())
            shown << l->text();
        QCOMPARE(shown, TFormError::Lines());
        QCOMPARE(shown.at(2), QStringLiteral("- Symbol Rate for \"KESTRALIN\" (DVB-S): 2.000 - 45.000"));

        // A click anywhere on the window closes it, as OK does.
        QTimer::singleShot(0, &w, [&w] {
            QTest::mouseClick(w.findChild<QLabel*>(QStringLiteral("Label3")), Qt::LeftButton);
        });
        QCOMPARE(w.exec(), int(QDialog::Accepted));
        QTimer::singleShot(0, &w, [&w] { QTest::mouseClick(w.ButtonOk(), Qt::LeftButton); });
        QCOMPARE(w.exec(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TDetPointsDlgTest)
#include "tdetpointsdlg_test.moc"
