// SPDX-License-Identifier: GPL-3.0-or-later
// The editors as the main window launches them: created once with the
// window, run modally from the Edit commands between their two log lines.

#include "app/ui/tmainform.h"
#include "app/workbench.h"
#include "editors/ui/modal_watcher.h"
#include "editors/ui/tcfgeditordlg.h"
#include "editors/ui/tdetpointsdlg.h"
#include "editors/ui/tmesseditdlg.h"
#include "editors/transponders/channel_file.h"
#include "editors/transponders/ui/timporttranspondersdlg.h"

#include <QAction>
#include <QFile>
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

    // Edit > Import transponders...: the points editor opens straight into the
    // import; the editor's OK keeps the points and marks the document.
    void importAndExportFromTheEditMenu()
    {
        QTemporaryDir tables;
        {
            QFile f(tables.filePath(QStringLiteral("Hotbird-13.0E")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Sky UK]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 11362000\n\tPOLARIZATION = HORIZONTAL\n"
                    "\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 2/3\n\tMODULATION = PSK/8\n");
        }
        qputenv("KESTRALIN_DVB_TABLES", tables.path().toLocal8Bit());
        TMainForm form;
        auto* import = form.findChild<QAction*>(QStringLiteral("EditImportTransponders"));
        auto* exportPoints = form.findChild<QAction*>(QStringLiteral("EditExportPoints"));
        QVERIFY(import && exportPoints);
        QVERIFY(!import->isEnabled()); // no points before New or Open
        form.GetWorkbench().FileNewExecute();
        QVERIFY(import->isEnabled() && exportPoints->isEnabled());
        QTemporaryDir dir;
        QVERIFY(form.GetWorkbench().SaveTo(dir.filePath(QStringLiteral("a.pro"))));

        QStringList seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            const QString name = QString::fromLatin1(w->metaObject()->className());
            if (!seen.isEmpty() && seen.last() == name)
                return;
            seen << name;
            if (auto* dlg = qobject_cast<TImportTranspondersDlg*>(w)) {
                dlg->LoadSatellite(QStringLiteral("Hotbird-13.0E"));
                dlg->SetChecked(1, true);
                dlg->SetStartPoint(2);
                QMetaObject::invokeMethod(dlg->OKBtn(), "click", Qt::QueuedConnection);
            } else if (seen.contains(QStringLiteral("TImportTranspondersDlg"))) {
                QMetaObject::invokeMethod(w->findChild<QPushButton*>(QStringLiteral("OKBtn")), "click",
                                          Qt::QueuedConnection);
            }
        });
        poll.start(5);
        import->trigger();
        poll.stop();
        // The editor opens straight into the import (which may come up before
        // the editor is seen at all), and is there again once it is done.
        QVERIFY(seen.contains(QStringLiteral("TImportTranspondersDlg")));
        QCOMPARE(seen.last(), QStringLiteral("TDetPointsDlg"));
        const TProfile& profile = form.GetWorkbench().GetProfile();
        QCOMPARE(profile.GetPointName(1), QByteArray("Sky UK  "));
        QCOMPARE(profile.GetPointFreq(1), 11362000u - 9750000u);
        QVERIFY(form.GetWorkbench().Modified());

        const QString out = dir.filePath(QStringLiteral("points.conf"));
        form.SetDialogHook([&](const TMainForm::DialogRequest& r) {
            TMainForm::DialogAnswer a;
            if (r.kind == TMainForm::DialogRequest::SaveFile)
                a.fileName = out;
            return a;
        });
        exportPoints->trigger();
        const ChannelFileResult read = ReadChannelFile(out);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.transponders.size(), PointCount);
        QCOMPARE(read.transponders[1].name, QStringLiteral("Sky UK"));
        QCOMPARE(read.transponders[1].frequency, 11362000u);
        QVERIFY(form.GetWorkbench().LogEntries().last().startsWith(QStringLiteral("export points to ")));
        qunsetenv("KESTRALIN_DVB_TABLES");
    }
};

QTEST_MAIN(EditorsInMainFormTest)
#include "editors_in_mainform_test.moc"
