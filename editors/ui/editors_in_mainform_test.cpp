// SPDX-License-Identifier: GPL-3.0-or-later
// The editors as the main window launches them: created once with the
// window, run modally from the Edit commands between their two log lines.

#include "app/ui/tmainform.h"
#include "app/workbench.h"
#include "editors/ui/modal_watcher.h"
#include "editors/ui/tcfgeditordlg.h"
#include "editors/ui/tdetpointsdlg.h"
#include "editors/ui/tmesseditdlg.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class EditorsInMainFormTest : public QObject {
    Q_OBJECT
private slots:
    void launchers_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("exited");
        QTest::newRow("config") << int(Command::EditConfig) << "TCfgEditorDlg"
                                << "Edit: configuration editor started at " << "Edit: configuration editor exit at ";
        QTest::newRow("points") << int(Command::EditPoint) << "TDetPointsDlg" << "Edit: MPoints editor started at "
                                << "Edit: MPoints editor exit at ";
        QTest::newRow("messages") << int(Command::EditMessage) << "TMessEditDlg"
                                  << "Edit: text messages editor started at " << "Edit: text messages editor exit at ";
    }
    void launchers()
    {
        QFETCH(int, command);
        QFETCH(QString, dialogClass);
        QFETCH(QString, started);
        QFETCH(QString, exited);
        TMainForm form;
        form.GetWorkbench().FileNewExecute();
        // A saved document is unmodified until an editor's OK.
        QTemporaryDir dir;
        QVERIFY(form.GetWorkbench().SaveTo(dir.filePath(QStringLiteral("a.pro"))));
        QVERIFY(!form.GetWorkbench().Modified());
        QAction* action = form.Action(Command(command));
        QVERIFY(action->isEnabled());

        // Cancel first: nothing changes; then OK: the document is modified.
        for (const char* button : {"CancelBtn", "OKBtn"}) {
            QString seen;
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (!w || !w->isVisible() || !seen.isEmpty())
                    return;
                seen = QString::fromLatin1(w->metaObject()->className());
                QMetaObject::invokeMethod(w->findChild<QPushButton*>(QLatin1String(button)), "click",
                                          Qt::QueuedConnection);
            });
            poll.start(5);
            const qsizetype logBefore = form.GetWorkbench().LogEntries().size();
            action->trigger();
            poll.stop();
            QCOMPARE(seen, dialogClass);
            const QStringList log = form.GetWorkbench().LogEntries().mid(logBefore);
            QCOMPARE(log.size(), 2);
            QVERIFY2(log[0].startsWith(started), qPrintable(log[0]));
            QVERIFY2(log[1].startsWith(exited), qPrintable(log[1]));
            QCOMPARE(form.GetWorkbench().Modified(), QByteArray(button) == "OKBtn");
        }
        // One dialog of each kind for the whole run.
        QCOMPARE(form.findChildren<TCfgEditorDlg*>().size(), 1);
        QCOMPARE(form.findChildren<TDetPointsDlg*>().size(), 1);
        QCOMPARE(form.findChildren<TMessEditDlg*>().size(), 1);
    }
};

QTEST_MAIN(EditorsInMainFormTest)
#include "editors_in_mainform_test.moc"
