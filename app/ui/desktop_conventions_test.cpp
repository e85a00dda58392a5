// SPDX-License-Identifier: GPL-3.0-or-later
// What every window of the program keeps to: each menu item has its own
// mnemonic, and each dialog closes with Esc.

#include "app/ui/backup_chooser.h"
#include "app/ui/mainform_fixture.h"
#include "app/ui/compare_dialog.h"
#include "app/ui/serial_trace_control.h"
#include "app/ui/tmainform.h"
#include "app/workbench.h"
#include "editors/det_points_logic.h"
#include "profile/pro_file.h"
#include "tools/console.h"
#include "tools/ui/terminal_window.h"
#include "editors/transponders/ui/timporttranspondersdlg.h"
#include "profile/tprofile.h"
#include "app/ui/send_selected_dialog.h"

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStatusBar>
#include <QLabel>
#include <QTextEdit>
#include <QToolBar>
#include <QHeaderView>
#include <QTableWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The mnemonic letter of a menu text ("Save &As" -> 'a'); '\0' for none;
// '?' when the text holds more than one.
QChar Mnemonic(const QString& text)
{
    QChar found;
    int count = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        found = text[i + 1].toLower();
        ++count;
    }
    return count > 1 ? QLatin1Char('?') : found;
}

// The text editor's Edit menu has always had "&Select all" and "&Search..."
// on S; pressing S moves between the two.
bool SharedOfOld(const QString& first, const QString& second)
{
    return first == QLatin1String("&Select all") && second == QLatin1String("&Search...");
}

// Every problem of one menu (and its submenus): items without a mnemonic,
// with two, or sharing one.
void CheckMenu(const QString& where, const QList<QAction*>& actions, QStringList& problems)
{
    QHash<QChar, QString> taken;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString text = action->text();
        const QChar letter = Mnemonic(text);
        const QString item = QStringLiteral("%1 > \"%2\"").arg(where, text);
        if (letter.isNull())
            problems << item + QStringLiteral(": no mnemonic");
        else if (letter == QLatin1Char('?'))
            problems << item + QStringLiteral(": more than one mnemonic");
        else if (taken.contains(letter) && !SharedOfOld(taken[letter], text))
            problems << item + QStringLiteral(": shares its mnemonic with \"%1\"").arg(taken[letter]);
        else
            taken.insert(letter, text);
        if (action->menu())
            CheckMenu(QStringLiteral("%1 > %2").arg(where, text), action->menu()->actions(), problems);
    }
}

QString WriteProfile(const QString& path)
{
    FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    profile.WriteToList(lines, path);
    return WriteProFile(path, lines).ok ? path : QString();
}

void ForgetFolders()
{
    Settings::Open()->remove(QStringLiteral("Folders"));
}

// A control a user works with: reached by Tab or a mnemonic, and read by a
// screen reader by its name.
bool IsControl(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
           || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w)
           || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractSlider*>(w)
           || (w->focusPolicy() & Qt::TabFocus);
}

// Parts of a larger control that the control itself names and reaches:
// the edit box of a combo or spin box, scroll bars, item view headers and
// viewports, the buttons of a tool bar (their commands are in the menus).
bool IsPartOfAnother(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QAbstractItemView*>(p)
            || qobject_cast<QToolBar*>(p) || qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QMenuBar*>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return qobject_cast<QScrollBar*>(w) || qobject_cast<QMenuBar*>(w) || qobject_cast<QSizeGrip*>(w);
}

// Every control of window without a name or out of the keyboard's reach.
QStringList UnnamedOrUnreachable(QWidget* window)
{
    QStringList problems;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->window() != window || !w->isVisibleTo(window) || !IsControl(w) || IsPartOfAnother(w))
            continue;
        const QString where = QStringLiteral("%1: %2 \"%3\"").arg(window->objectName(),
                                                                   QLatin1String(w->metaObject()->className()), w->objectName());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            problems << where + QStringLiteral(" has no name a screen reader reads");
        if (w->isEnabled() && !(w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractButton*>(w))
            problems << where + QStringLiteral(" cannot be reached with Tab");
    }
    return problems;
}

} // namespace

class DesktopConventionsTest : public QObject {
    Q_OBJECT

private slots:
    void everyMenuItemHasItsOwnMnemonic()
    {
        TMainForm form;
        QStringList problems;
        // The main window's menu bar and every menu bar of its windows
        // (the text editor has its own).
        for (QMenuBar* bar : form.findChildren<QMenuBar*>()) {
            const QString owner = bar->window()->objectName();
            CheckMenu(owner, bar->actions(), problems);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The item of old that had none.
        QAction* trace = form.findChild<QAction*>(QStringLiteral("ToolsSerialTrace"));
        QVERIFY(trace);
        QVERIFY(!Mnemonic(trace->text()).isNull());
    }

    // A file dialog starts in the open document's folder, else in the folder
    // last used for that kind of file, else in the current folder; each
    // kind (profiles, traces, received profiles) remembers its own.
    void fileDialogsStart_inTheDocumentsFolder_elseTheLastOne()
    {
        ForgetFolders();
        QTemporaryDir profiles, traces, elsewhere;
        const QString first = WriteProfile(profiles.filePath(QStringLiteral("first.pro")));
        const QString other = WriteProfile(elsewhere.filePath(QStringLiteral("other.pro")));
        QVERIFY(!first.isEmpty() && !other.isEmpty());
        {
            TMainForm form;
            ScriptedDialogs dialogs(form);
            // Nothing open, nothing used yet: the current folder.
            dialogs.File(first);
            form.Action(Command::FileOpen)->trigger();
            QCOMPARE(dialogs.Asked().last().folder, QDir::currentPath());
            QCOMPARE(form.GetWorkbench().FileName(), first);

            // A document is open: Compare and Open start beside it.
            dialogs.File(QString());
            form.CompareFileAction()->trigger();
            QCOMPARE(dialogs.Asked().last().folder, profiles.path());
            dialogs.File(QString());
            form.Action(Command::FileOpen)->trigger();
            QCOMPARE(dialogs.Asked().last().folder, profiles.path());

            // The trace beside the document too; its folder is remembered
            // for traces only.
            dialogs.File(traces.filePath(QStringLiteral("trace.txt")));
            form.SerialTraceCommand()->Action()->trigger();
            QCOMPARE(dialogs.Asked().last().folder, profiles.path());
            form.SerialTraceCommand()->Action()->trigger(); // stop it
            QVERIFY(form.close());
        }
        {
            // The next start, with no document: each kind where it was last.
            TMainForm form;
            ScriptedDialogs dialogs(form);
            dialogs.File(traces.filePath(QStringLiteral("trace2.txt")));
            form.SerialTraceCommand()->Action()->trigger();
            QCOMPARE(dialogs.Asked().last().folder, traces.path());
            form.SerialTraceCommand()->Action()->trigger();
            dialogs.File(other);
            form.Action(Command::FileOpen)->trigger();
            QCOMPARE(dialogs.Asked().last().folder, profiles.path());
            // Opened from elsewhere: that folder from now on.
            QCOMPARE(form.DialogFolder(FileKind::Profile, QString()), elsewhere.path());
            // The folder the fleet receives into is its own kind.
            RememberFolder(FileKind::Received, traces.path());
            QCOMPARE(StartFolder(FileKind::Received), traces.path());
            QCOMPARE(form.DialogFolder(FileKind::Received, QString()), elsewhere.path()); // beside the document
            QVERIFY(form.close());
        }
        ForgetFolders();
    }

    // The sort arrow cut the short Record column's caption to "Recor".
    void compareTable_showsEveryCaptionWhole()
    {
        CompareDialog dialog;
        dialog.ShowDifferences(QStringLiteral("b.pro"),
                               {{ProfileBlock::Points, 3, "Symbol rate", "SymRate", "27500 KS", "28000 KS"},
                                {ProfileBlock::Config, 0, "SAT BAND", "SatBand", "Ku-Band", "C-Band"}},
                               ProfileBlocks::All());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* table = dialog.Table();
        QHeaderView* header = table->horizontalHeader();
        QVERIFY(header->isSortIndicatorShown());
        for (int c = 0; c < table->columnCount(); ++c)
            QVERIFY2(table->columnWidth(c) >= header->sectionSizeHint(c),
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(table->horizontalHeaderItem(c)->text())
                                    .arg(table->columnWidth(c)).arg(header->sectionSizeHint(c))));
    }

    // What a screen reader meets in every window: each control has a name
    // (its label as buddy, or an accessible name where it has no label).
    void everyControlHasAName()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.FleetAction()->trigger();
        QTemporaryDir backups;
        QList<QWidget*> windows {&form};
        for (QDialog* dialog : form.findChildren<QDialog*>())
            windows << dialog;
        windows << new BackupChooser(backups.path(), &form) << new CompareDialog(&form) << new SendSelectedDialog(&form)
                << new TImportTranspondersDlg(&form, BandSetup::FromProfile(form.GetProfile()), 0);
        Console console;
        TerminalWindow terminal(console);
        terminal.setObjectName(QStringLiteral("TerminalWindow"));
        windows << &terminal;
        QStringList problems;
        for (QWidget* window : windows) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            problems << UnnamedOrUnreachable(window);
            if (window != &form)
                window->hide();
        }
        for (const QString& problem : problems)
            qWarning("%s", qPrintable(problem));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 controls (listed above)").arg(problems.size())));
    }

    // At 150 pixels the three status bar panels drew over each other; they
    // now share the room, and keep their widths where there is room.
    void statusBarPanels_neverOverlap_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("150 px") << 150;
        QTest::newRow("300 px") << 300;
        QTest::newRow("first size") << TMainForm::FirstWidth;
        QTest::newRow("wide") << 760;
    }
    void statusBarPanels_neverOverlap()
    {
        QFETCH(int, width);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetStatusPanel(StatusPanel::Model, QStringLiteral("KESTRALIN+"));
        form.SetStatusPanel(StatusPanel::Port, QStringLiteral("COM3"));
        form.resize(width, form.height());
        QTRY_COMPARE(form.width(), std::max(width, form.minimumSizeHint().width()));
        QStatusBar* bar = form.statusBar();
        QList<QRect> panels;
        for (int i = 0; i < 3; ++i) {
            auto* panel = bar->findChild<QLabel*>(QStringLiteral("MainStatusBarPanel%1").arg(i));
            QVERIFY(panel && panel->isVisible());
            panels << QRect(panel->mapTo(bar, QPoint(0, 0)), panel->size());
        }
        for (int i = 0; i + 1 < 3; ++i)
            QVERIFY2(panels[i].right() < panels[i + 1].left(),
                     qPrintable(QStringLiteral("panel %1 ends at %2, panel %3 starts at %4")
                                    .arg(i).arg(panels[i].right()).arg(i + 1).arg(panels[i + 1].left())));
        QVERIFY2(panels[2].right() <= bar->width(), qPrintable(QString::number(panels[2].right())));
        if (width >= TMainForm::FirstWidth)
            for (int i = 0; i < 3; ++i)
                QCOMPARE(panels[i].width(), TMainForm::PanelWidths[i]);
        // What a panel holds stays whole for the tool tip and the tests.
        QCOMPARE(form.StatusPanelText(1), QStringLiteral("KESTRALIN+"));
    }

    void everyDialogClosesWithEscape()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTemporaryDir backups;
        QList<QDialog*> dialogs = form.findChildren<QDialog*>();
        auto* chooser = new BackupChooser(backups.path(), &form);
        auto* compare = new CompareDialog(&form);
        auto* sendSelected = new SendSelectedDialog(&form);
        dialogs << chooser << compare << sendSelected;
        QStringList stayed;
        for (QDialog* dialog : dialogs) {
            dialog->show();
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, Qt::Key_Escape);
            if (dialog->isVisible()) {
                stayed << QStringLiteral("%1 (%2, focus on %3)")
                              .arg(dialog->objectName(), QLatin1String(dialog->metaObject()->className()),
                                   target->objectName());
                dialog->hide();
            }
        }
        QVERIFY2(stayed.isEmpty(), qPrintable(QStringLiteral("still open after Esc: ") + stayed.join(QLatin1String(", "))));
    }
};

QTEST_MAIN(DesktopConventionsTest)
#include "desktop_conventions_test.moc"
