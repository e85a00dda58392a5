// SPDX-License-Identifier: GPL-3.0-or-later
// What every window of the program keeps to: each menu item has its own
// mnemonic, and each dialog closes with Esc.

#include "app/ui/backup_chooser.h"
#include "app/ui/mainform_fixture.h"
#include "app/ui/compare_dialog.h"
#include "app/ui/tmainform.h"
#include "app/ui/send_selected_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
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
