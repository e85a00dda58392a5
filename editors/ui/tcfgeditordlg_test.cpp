// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tcfgeditordlg.h"

#include "editors/ui/modal_watcher.h"
#include "editors/ui/tradiogroup.h"
#include "editors/ui/tupdown.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

struct CfgDialogFixture {
    FileLines lines;
    TProfile profile{&lines};
    int modified = 0;
    TCfgEditorDlg dlg{nullptr, profile, [this] { ++modified; }};
    ModalWatcher watcher{&dlg};

    CfgDialogFixture() { profile.SetDefaults(); }
    template <typename T>
    T* child(const char* name) { return dlg.findChild<T*>(QString::fromLatin1(name)); }
    QLineEdit* box(const char* name) { return child<QLineEdit>(name); }
    bool open()
    {
        dlg.open();
        QApplication::setActiveWindow(&dlg);
        return QTest::qWaitForWindowActive(&dlg);
    }
    // Type into a box and leave it for the next control.
    void typeAndLeave(const char* name, const QString& text)
    {
        QLineEdit* edit = box(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        child<QComboBox>("Units")->setFocus();
    }
};

// A radio button takes clicks on its indicator and text only.
void clickRadio(QRadioButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

} // namespace

class TCfgEditorDlgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // A number box cleared key by key takes what is typed: the value is
    // stored as typed (brought into its range on leaving, as the rules say)
    // or refused with the message; no keystroke becomes another number, and
    // nothing is said while typing.
    void typedNumbersAreStoredAsTyped_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shownAfterLeaving");
        QTest::addColumn<int>("stored");  // -1: refused, the record unchanged
        QTest::newRow("noise level") << "EdMinDetLev" << "25" << "25" << 25;
        QTest::newRow("noise level below its range") << "EdMinDetLev" << "-5" << "10" << 10;
        QTest::newRow("noise level not a number") << "EdMinDetLev" << "2x" << "2x" << -1;
        QTest::newRow("MER with a tenth") << "EdSNRHiQ" << "7,5" << "7,5" << 75;
        QTest::newRow("MER half typed") << "EdSNRHiQ" << "," << "," << -1;
        QTest::newRow("low oscillator") << "OscLowLNB" << "9751" << "9751,0" << 9751;
        QTest::newRow("high oscillator") << "OscHighLNB" << "10700,0" << "10700,0" << 10700;
    }
    void typedNumbersAreStoredAsTyped()
    {
        QFETCH(QString, box);
        QFETCH(QString, keys);
        QFETCH(QString, shownAfterLeaving);
        QFETCH(int, stored);
        CfgDialogFixture f;
        const ConfigRecord before = f.profile.Config();
        QVERIFY(f.open());
        QLineEdit* edit = f.box(box.toLatin1().constData());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        while (!edit->text().isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), keys);
        QTest::qWait(20);
        QVERIFY(f.watcher.SeenWindows().empty());
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_COMPARE(edit->text(), shownAfterLeaving);
        f.child<QPushButton>("OKBtn")->click();
        if (stored < 0) {
            QTRY_VERIFY(!f.watcher.SeenWindows().empty());
            QVERIFY(f.dlg.isVisible());
            QVERIFY(f.profile.Config() == before);
            f.dlg.reject();
            return;
        }
        QTRY_VERIFY(!f.dlg.isVisible());
        const ConfigRecord& r = f.profile.Config();
        const int got = box == QLatin1String("EdMinDetLev")  ? r.MinDetLev
                        : box == QLatin1String("EdSNRHiQ")   ? r.SNRHiQ
                        : box == QLatin1String("OscLowLNB")  ? r.OscLowLNB
                                                             : r.OscHighLNB;
        QCOMPARE(got, stored);
    }

    void opensOnTheRecord()
    {
        CfgDialogFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.dlg.windowTitle(), QStringLiteral("Configuration editor"));
        QCOMPARE(f.box("EdPointIndex")->text(), QStringLiteral("1"));
        QCOMPARE(f.box("EdLastIndex")->text(), QStringLiteral("2"));
        QVERIFY(f.box("EdPointIndex")->isReadOnly());
        QVERIFY(f.child<QRadioButton>("VLNBGroupItem0")->isChecked());
        QVERIFY(f.child<QRadioButton>("R22kHzGroupItem0")->isChecked());
        QCOMPARE(f.box("EdMinDetLev")->text(), QStringLiteral("10"));
        QCOMPARE(f.box("EdSNRHiQ")->text(), QStringLiteral("5,0"));
        QCOMPARE(f.box("OscLowLNB")->text(), QStringLiteral("9750,0"));
        QCOMPARE(f.box("OscHighLNB")->text(), QStringLiteral("10600,0"));
        QCOMPARE(f.box("OscBandCLNB")->text(), QStringLiteral("5150,0"));
        QVERIFY(!f.box("OscBandCLNB")->isEnabled());
        QVERIFY(f.box("OscLowLNB")->isEnabled());
        QCOMPARE(f.box("OscLowLNB")->maxLength(), 7);
        QCOMPARE(f.child<QComboBox>("Units")->currentText(), QStringLiteral("dBuV"));
        QCOMPARE(f.child<QComboBox>("Sound")->currentText(), QStringLiteral("Enabled"));
        QCOMPARE(f.child<QComboBox>("ShowBER")->currentText(), QStringLiteral("CBER (with Bar)"));
        QCOMPARE(f.child<QComboBox>("ShowBER2")->currentText(), QStringLiteral("CBER (with Bar)"));
        QCOMPARE(f.child<QSlider>("ContrastLCD")->value(), 3);
        QCOMPARE(f.child<QSlider>("ContrastLCD")->maximum(), 15);
        QVERIFY(f.child<QRadioButton>("SatBandItem1")->isChecked());
        QCOMPARE(f.child<TRadioGroup>("SatBand")->toolTip(), QStringLiteral("SAT BAND: C-Band & Ku-Band"));
        QCOMPARE(f.box("EdSNRHiQ")->toolTip(), QStringLiteral("reference value for PASS installation"));
        QVERIFY(f.child<QPushButton>("OKBtn")->isDefault());
        f.dlg.reject();
    }

    void centredOnTheScreen()
    {
        // Not over its owner, wherever that is.
        QWidget owner;
        owner.setGeometry(0, 0, 120, 80);
        owner.show();
        FileLines lines;
        TProfile profile{&lines};
        profile.SetDefaults();
        TCfgEditorDlg dlg(&owner, profile, {});
        dlg.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.frameGeometry().center(), dlg.screen()->availableGeometry().center());
        dlg.reject();
    }

    void leavingABoxClampsIt()
    {
        CfgDialogFixture f;
        QVERIFY(f.open());
        f.typeAndLeave("EdSNRHiQ", QStringLiteral("20"));
        QCOMPARE(f.box("EdSNRHiQ")->text(), QStringLiteral("13,5"));
        f.typeAndLeave("OscLowLNB", QStringLiteral("9750,7"));
        QCOMPARE(f.box("OscLowLNB")->text(), QStringLiteral("9750,7"));
        QVERIFY(f.watcher.SeenWindows().empty());

        f.typeAndLeave("EdMinDetLev", QStringLiteral("abc"));
        QTRY_COMPARE(f.watcher.SeenWindows().size(), size_t(1));
        QCOMPARE(f.watcher.SeenWindows()[0].title, QStringLiteral("Kestralin error"));
        QCOMPARE(f.watcher.SeenWindows()[0].text, QStringLiteral("'abc' is not a valid integer value"));
        QCOMPARE(f.watcher.SeenWindows()[0].icon, int(QMessageBox::Critical));
        QCOMPARE(f.box("EdMinDetLev")->text(), QStringLiteral("abc"));
        // The box keeps the focus with its text selected, ready to be put right.
        QTRY_COMPARE(f.dlg.focusWidget(), f.box("EdMinDetLev"));
        QCOMPARE(f.box("EdMinDetLev")->selectedText(), QStringLiteral("abc"));

        // OK refuses the bad box, writes nothing and stays open.
        const ConfigRecord before = f.profile.Config();
        f.watcher.Clear();
        QTest::mouseClick(f.child<QPushButton>("OKBtn"), Qt::LeftButton);
        QTRY_COMPARE(f.watcher.SeenWindows().size(), size_t(1));
        QCOMPARE(f.watcher.SeenWindows()[0].text, QStringLiteral("'abc' is not a valid integer value"));
        QVERIFY(f.dlg.isVisible());
        QVERIFY(f.profile.Config() == before);
        QCOMPARE(f.modified, 0);

        f.box("EdMinDetLev")->setText(QStringLiteral("6000"));
        f.child<QPushButton>("OKBtn")->click();
        QVERIFY(!f.dlg.isVisible());
        QCOMPARE(f.dlg.result(), int(QDialog::Accepted));
        QCOMPARE(int(f.profile.GetMinDetLev()), 5100);
        QCOMPARE(int(f.profile.GetSNRHiQ()), 135);
        QCOMPARE(int(f.profile.GetOscLowLNB()), 9750);
        QCOMPARE(f.modified, 1);
    }

    void cBandAndSelectors()
    {
        CfgDialogFixture f;
        QVERIFY(f.open());
        QTest::mouseClick(f.child<TUpDown>("UpDown1")->DownButton(), Qt::LeftButton);
        QCOMPARE(f.box("EdPointIndex")->text(), QStringLiteral("16"));
        QTest::mouseClick(f.child<TUpDown>("UpDown1")->UpButton(), Qt::LeftButton);
        QCOMPARE(f.box("EdPointIndex")->text(), QStringLiteral("1"));
        QTest::mouseClick(f.child<TUpDown>("UpDown2")->UpButton(), Qt::LeftButton);
        QCOMPARE(f.box("EdLastIndex")->text(), QStringLiteral("3"));

        clickRadio(f.child<QRadioButton>("SatBandItem0"));
        QVERIFY(f.box("OscBandCLNB")->isEnabled());
        QVERIFY(!f.box("OscLowLNB")->isEnabled());
        QVERIFY(!f.box("OscHighLNB")->isEnabled());
        f.child<QComboBox>("ShowBER")->setCurrentIndex(1);
        f.child<QComboBox>("ShowBER2")->setCurrentIndex(2);
        f.child<QComboBox>("Sound")->setEditText(QStringLiteral("Loud"));
        f.child<QPushButton>("OKBtn")->click();
        QTRY_COMPARE(f.watcher.SeenWindows().size(), size_t(1));
        QCOMPARE(f.watcher.SeenWindows()[0].title, QStringLiteral("HELP"));
        QCOMPARE(f.watcher.SeenWindows()[0].icon, int(QMessageBox::Warning));
        QVERIFY(!f.watcher.SeenWindows()[0].owned);
        QCOMPARE(f.watcher.SeenWindows()[0].text,
                 QStringLiteral("If C-band is set, spectral inversion needs to be enabled in most cases.\n"
                                "Please, check it in the detection point editor dialog."));
        QCOMPARE(int(f.profile.GetSatBand()), 170);
        QCOMPARE(int(f.profile.GetShowBER()), 14);
        QCOMPARE(int(f.profile.GetSound()), 1);
        QCOMPARE(int(f.profile.GetLastIndex()), 2);

        // Still C-band at the next opening: the notice again.
        QVERIFY(f.open());
        QVERIFY(f.child<QRadioButton>("SatBandItem0")->isChecked());
        QVERIFY(!f.box("OscLowLNB")->isEnabled());
        f.child<QPushButton>("OKBtn")->click();
        QTRY_COMPARE(f.watcher.SeenWindows().size(), size_t(2));
        QCOMPARE(f.modified, 2);
    }

    void keyboardReachesTheChoiceAndSteps_data()
    {
        QTest::addColumn<int>("satBand");
        QTest::addColumn<QString>("tabStop");
        QTest::newRow("Ku-band") << 0 << QStringLiteral("SatBandItem1");
        QTest::newRow("C-band") << 170 << QStringLiteral("SatBandItem0");
    }
    void keyboardReachesTheChoiceAndSteps()
    {
        QFETCH(int, satBand);
        QFETCH(QString, tabStop);
        CfgDialogFixture f;
        f.profile.SetSatBand(std::uint8_t(satBand));
        QVERIFY(f.open());
        // Tab comes into the band group on the chosen band.
        f.box("EdSNRHiQ")->setFocus();
        QTest::keyClick(f.box("EdSNRHiQ"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), tabStop);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), satBand == 170 ? f.box("OscBandCLNB") : f.box("OscLowLNB"));

        // Up and Down in an index box step its selector, wrapping.
        QLineEdit* first = f.box("EdPointIndex");
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down);
        QCOMPARE(first->text(), QStringLiteral("16"));
        QTest::keyClick(first, Qt::Key_Up);
        QTest::keyClick(first, Qt::Key_Up);
        QCOMPARE(first->text(), QStringLiteral("2"));
        f.dlg.reject();
    }

    void typedListTextIsTakenAsTyped()
    {
        // "dBm" is a prefix of "dBmV": what the user typed is what is stored.
        CfgDialogFixture f;
        QVERIFY(f.open());
        QComboBox* units = f.child<QComboBox>("Units");
        units->setFocus();
        units->lineEdit()->selectAll();
        QTest::keyClicks(units->lineEdit(), QStringLiteral("dBm"));
        f.box("EdMinDetLev")->setFocus();
        QCOMPARE(units->currentText(), QStringLiteral("dBm"));
        f.child<QPushButton>("OKBtn")->click();
        QTRY_VERIFY(!f.dlg.isVisible());
        QCOMPARE(int(f.profile.GetUnits()), 2);
    }

    void cancelEscAndCloseBoxRestore_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelEscAndCloseBoxRestore()
    {
        QFETCH(int, how);
        CfgDialogFixture f;
        const QByteArray before = f.profile.EncodeConfigLine();
        QVERIFY(f.open());
        f.typeAndLeave("EdSNRHiQ", QStringLiteral("9,9"));
        clickRadio(f.child<QRadioButton>("VLNBGroupItem1"));
        f.child<QSlider>("ContrastLCD")->setValue(15);
        if (how == 0)
            QTest::mouseClick(f.child<QPushButton>("CancelBtn"), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(&f.dlg, Qt::Key_Escape);
        else
            f.dlg.close();
        QVERIFY(!f.dlg.isVisible());
        QCOMPARE(f.dlg.result(), int(QDialog::Rejected));
        QCOMPARE(f.profile.EncodeConfigLine(), before);
        QCOMPARE(f.modified, 0);
        QVERIFY(f.watcher.SeenWindows().empty());
    }
};

QTEST_MAIN(TCfgEditorDlgTest)
#include "tcfgeditordlg_test.moc"
