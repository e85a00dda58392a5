// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tmesseditdlg.h"

#include "editors/service_password.h"
#include "editors/ui/modal_watcher.h"
#include "editors/ui/tpassworddlg.h"
#include "editors/ui/tupdown.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

namespace {

// Types any characters, also those beyond ASCII that keyClicks cannot.
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

struct MessDialogFixture {
    FileLines lines;
    TProfile profile{&lines};
    int modified = 0;
    TPasswordDlg passwordDlg;
    TMessEditDlg dlg{nullptr, profile, passwordDlg, [this] { ++modified; }};
    ModalWatcher watcher{&dlg};
    QString password;  // what the watcher types into the password dialog

    MessDialogFixture()
    {
        profile.SetDefaults();
        watcher.On(QStringLiteral("TPasswordDlg"), [this](QWidget* w) {
            auto* d = static_cast<TPasswordDlg*>(w);
            QTest::keyClicks(d->PasswordEdit(), password);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
            return true;
        });
    }
    template <typename T>
    T* child(const char* name) { return dlg.findChild<T*>(QString::fromLatin1(name)); }
    QLineEdit* edited() { return child<QLineEdit>("MessageEdit"); }
    QLineEdit* current() { return child<QLineEdit>("MessageNoEdit"); }
    bool open()
    {
        dlg.open();
        QApplication::setActiveWindow(&dlg);
        return QTest::qWaitForWindowActive(&dlg);
    }
    void step(int n)
    {
        TUpDown* u = child<TUpDown>("UpDown1");
        for (int i = 0; i < std::abs(n); ++i)
            QTest::mouseClick(n > 0 ? u->UpButton() : u->DownButton(), Qt::LeftButton);
    }
    void enterPassword(const QString& typed)
    {
        password = typed;
        QTest::mouseClick(child<QToolButton>("SpeedButton1"), Qt::LeftButton);
    }
};

} // namespace

class TMessEditDlgTest : public QObject {
    Q_OBJECT
private slots:
    void passwordButtonDoesNotLookLikeOk()
    {
        MessDialogFixture f;
        const QImage shown = f.child<QToolButton>("SpeedButton1")->icon().pixmap(16, 16).toImage();
        QVERIFY(!shown.isNull());
        for (auto look : {QStyle::SP_DialogApplyButton, QStyle::SP_DialogOkButton, QStyle::SP_DialogYesButton}) {
            const QImage ok = f.dlg.style()->standardIcon(look).pixmap(16, 16).toImage();
            QVERIFY(ok.isNull() || shown.convertToFormat(QImage::Format_ARGB32) != ok.convertToFormat(QImage::Format_ARGB32));
        }
    }

    // A typed index is the message shown once the box is left, whichever
    // way: Tab, an arrow (which then steps from the typed index), the
    // password button, a click into the text box.
    void typedIndexShowsOnLeaving_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<int>("shown");
        QTest::newRow("Tab") << "tab" << 12;
        QTest::newRow("up arrow") << "up" << 13;
        QTest::newRow("down arrow") << "down" << 11;
        QTest::newRow("password button") << "password" << 12;
        QTest::newRow("click into the text box") << "text" << 12;
    }
    void typedIndexShowsOnLeaving()
    {
        QFETCH(QString, leave);
        QFETCH(int, shown);
        MessDialogFixture f;
        f.password = QStringLiteral("nothing");
        QVERIFY(f.open());
        QLineEdit* index = f.child<QLineEdit>("Edit1");
        QTest::mouseClick(index, Qt::LeftButton, {}, QPoint(index->width() - 4, index->height() / 2));
        QTest::keyClick(index, Qt::Key_Backspace);
        QTest::keyClicks(index, QStringLiteral("12"));
        QCOMPARE(index->text(), QStringLiteral("12"));
        if (leave == QLatin1String("tab"))
            QTest::keyClick(index, Qt::Key_Tab);
        else if (leave == QLatin1String("up"))
            f.step(+1);
        else if (leave == QLatin1String("down"))
            f.step(-1);
        else if (leave == QLatin1String("password"))
            f.enterPassword(QStringLiteral("nothing"));
        else
            QTest::mouseClick(f.edited(), Qt::LeftButton);
        QTRY_COMPARE(f.dlg.Logic().CurrentIndex(), shown);
        QCOMPARE(index->text(), QString::number(shown));
        QCOMPARE(f.current()->text(), QString::fromLatin1(f.profile.GetMessageText(shown)));
        f.dlg.reject();
    }

    void opensOnMessageZero()
    {
        MessDialogFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.dlg.windowTitle(), QStringLiteral("Text messages editor"));
        QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("0"));
        QCOMPARE(f.current()->text(), QStringLiteral("KESTRALIN"));
        QCOMPARE(f.edited()->text(), QStringLiteral("KESTRALIN"));
        QVERIFY(!f.edited()->isEnabled());
        QVERIFY(!f.current()->isEnabled());
        QCOMPARE(f.child<QLabel>("StaticText1")->text(), QStringLiteral("0123456789ABCDEFGH"));
        QCOMPARE(f.child<QToolButton>("SpeedButton1")->toolTip(), QStringLiteral("enter password"));

        f.step(-1);
        QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("51"));
        QCOMPARE(f.current()->text(), QStringLiteral("3)SELECT"));
        f.step(+1);
        QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QStringLiteral("0"));
        f.dlg.reject();
    }

    void rulerStandsOverTheTextColumns()
    {
        // All three show "0..." in the same fixed font: each '0' must start
        // in the same pixel column, and the stored text must read dark on
        // its silver box.
        MessDialogFixture f;
        f.profile.SetMessageText(1, "0123");
        QVERIFY(f.open());
        f.step(+1);
        auto* ruler = f.child<QLabel>("StaticText1");
        QCOMPARE(ruler->text(), QStringLiteral("0123456789ABCDEFGH"));
        QVERIFY2(ruler->rect().contains(ruler->frameRect()), "the ruler's border lies outside it");
        const QImage shot = f.dlg.grab().toImage();
        auto firstDarkColumn = [&](QWidget* w, int skip) {
            const QPoint origin = w->mapTo(&f.dlg, QPoint(0, 0));
            const int middle = origin.y() + w->height() / 2;
            for (int x = origin.x() + skip; x < origin.x() + w->width(); ++x) {
                for (int y = middle - 3; y <= middle + 3; ++y) {
                    if (qGray(shot.pixel(x, y)) < 128)
                        return x;
                }
            }
            return -1;
        };
        const int rulerColumn = firstDarkColumn(ruler, ruler->frameWidth());
        QVERIFY(rulerColumn > 0);
        QCOMPARE(firstDarkColumn(f.edited(), 3), rulerColumn);
        QCOMPARE(firstDarkColumn(f.current(), 3), rulerColumn);
        f.dlg.reject();
    }

    void indexKeysStepLikeTheArrows()
    {
        MessDialogFixture f;
        QVERIFY(f.open());
        QLineEdit* index = f.child<QLineEdit>("Edit1");
        index->setFocus();
        QTest::keyClick(index, Qt::Key_Down);
        QCOMPARE(index->text(), QStringLiteral("51"));
        QCOMPARE(f.current()->text(), QStringLiteral("3)SELECT"));
        QTest::keyClick(index, Qt::Key_Up);
        QTest::keyClick(index, Qt::Key_Up);
        QCOMPARE(index->text(), QStringLiteral("1"));
        QCOMPARE(f.current()->text(), QStringLiteral("CO: ACME LTD."));
        // The selector itself takes them too.
        TUpDown* selector = f.child<TUpDown>("UpDown1");
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key_Up);
        QCOMPARE(index->text(), QStringLiteral("2"));
        f.dlg.reject();
    }

    void editsBytesWithinMaxLen()
    {
        MessDialogFixture f;
        QVERIFY(f.open());
        f.step(+1);
        QVERIFY(f.edited()->isEnabled());
        f.edited()->selectAll();
        typeText(f.edited(), QStringLiteral("M\u00DCLLER \u20AC AG"));
        QCOMPARE(f.edited()->text(), QStringLiteral("M\u00DCLLER  AG"));
        f.step(+1);
        QCOMPARE(f.profile.GetMessageText(1), QByteArray("M\xDCLLER  AG"));

        // Message 12 holds four characters.
        f.enterPassword(QStringLiteral("tivora"));
        QTRY_COMPARE(f.dlg.Logic().AccessLevel(), 1);
        // A typed index and Enter go to that message; the dialog stays open.
        f.child<QLineEdit>("Edit1")->setFocus();
        f.child<QLineEdit>("Edit1")->selectAll();
        QTest::keyClicks(f.child<QLineEdit>("Edit1"), QStringLiteral("12"));
        QTest::keyClick(f.child<QLineEdit>("Edit1"), Qt::Key_Return);
        QVERIFY(f.dlg.isVisible());
        QCOMPARE(f.modified, 0);
        QCOMPARE(f.current()->text(), QStringLiteral("NET:"));
        QCOMPARE(f.child<QLabel>("StaticText1")->text(), QStringLiteral("0123"));
        f.edited()->selectAll();
        QTest::keyClicks(f.edited(), QStringLiteral("NETWORK"));
        QCOMPARE(f.edited()->text(), QStringLiteral("NETW"));

        // The restore button brings back the stored text.
        QTest::mouseClick(f.child<QToolButton>("RestoreButton"), Qt::LeftButton);
        QCOMPARE(f.edited()->text(), QStringLiteral("NET:"));

        f.edited()->selectAll();
        QTest::keyClicks(f.edited(), QStringLiteral("WEB:"));
        QTest::mouseClick(f.child<QPushButton>("OKBtn"), Qt::LeftButton);
        QVERIFY(!f.dlg.isVisible());
        QCOMPARE(f.profile.GetMessageText(12), QByteArray("WEB:"));
        QCOMPARE(f.modified, 1);
    }

    void passwordLevels()
    {
        MessDialogFixture f;
        QVERIFY(f.open());
        f.child<QLineEdit>("Edit1")->setText(QStringLiteral("5"));
        emit f.child<QLineEdit>("Edit1")->editingFinished();
        QVERIFY(!f.edited()->isEnabled());

        f.enterPassword(QStringLiteral("tivora"));
        QTRY_VERIFY(f.edited()->isEnabled());
        f.edited()->setText(QStringLiteral("UNSTORED"));
        f.enterPassword(QStringLiteral("TIVESA"));
        QTRY_VERIFY(!f.edited()->isEnabled());
        QCOMPARE(f.edited()->text(), QStringLiteral("SATELLITE ANALYSER"));

        f.enterPassword(QStringLiteral("tivesa"));
        QTRY_COMPARE(f.dlg.Logic().AccessLevel(), 2);
        f.child<QLineEdit>("Edit1")->setText(QStringLiteral("3"));
        emit f.child<QLineEdit>("Edit1")->editingFinished();
        QVERIFY(f.edited()->isEnabled());
        f.dlg.reject();

        // The next opening starts locked again.
        QVERIFY(f.open());
        QCOMPARE(f.dlg.Logic().AccessLevel(), 0);
        f.dlg.reject();
    }

    void passwordDialog()
    {
        TPasswordDlg d;
        QList<int> levels;
        connect(&d, &TPasswordDlg::AccessLevelChecked, this, [&](int level) { levels << level; });
        QCOMPARE(d.windowTitle(), QStringLiteral("Password"));
        QCOMPARE(d.PasswordEdit()->echoMode(), QLineEdit::Password);
        d.open();
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.PasswordEdit());
        QTest::keyClicks(d.PasswordEdit(), QStringLiteral("tivesa"));
        QCOMPARE(d.PasswordEdit()->displayText(), QStringLiteral("******"));
        // Ctrl+Enter checks and stays open.
        QTest::keyClick(d.PasswordEdit(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(levels, QList<int>({2}));
        QVERIFY(d.isVisible());
        // So does any key that types a line feed.
        typeText(d.PasswordEdit(), QStringLiteral("\n"));
        QCOMPARE(levels, QList<int>({2, 2}));
        QVERIFY(d.isVisible());
        // Cancel checks nothing and forgets the typed text.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(levels, QList<int>({2, 2}));
        QVERIFY(d.PasswordEdit()->text().isEmpty());

        d.open();
        QTest::keyClicks(d.PasswordEdit(), QStringLiteral("wrong"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        QCOMPARE(levels, QList<int>({2, 2, 0}));
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void cancelAfterMoving_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAfterMoving()
    {
        QFETCH(bool, closeBox);
        MessDialogFixture f;
        QVERIFY(f.open());
        f.step(+1);
        f.edited()->selectAll();
        QTest::keyClicks(f.edited(), QStringLiteral("CO: OTHER"));
        f.step(+1);
        QCOMPARE(f.profile.GetMessageText(1), QByteArray("CO: OTHER"));
        if (closeBox)
            f.dlg.close();
        else
            QTest::mouseClick(f.child<QPushButton>("CancelBtn"), Qt::LeftButton);
        QCOMPARE(f.dlg.result(), int(QDialog::Rejected));
        QCOMPARE(f.profile.GetMessageText(1), QByteArray("CO: ACME LTD."));
        QCOMPARE(f.modified, 0);
    }
};

QTEST_MAIN(TMessEditDlgTest)
#include "tmesseditdlg_test.moc"
