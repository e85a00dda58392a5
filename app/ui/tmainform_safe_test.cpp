// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's safe-programming commands offscreen, against the
// emulated equipment on a pseudo-terminal: the two remembered switches,
// Send with verify and backup, Send selected..., the compare dialogs and
// Open backup...; and the two dialogs on their own.

#include "app/backup_store.h"
#include "app/ui/mainform_fixture.h"
#include "app/ui/compare_dialog.h"
#include "app/ui/tmainform.h"
#include "app/ui/send_selected_dialog.h"
#include "app/workbench.h"
#include "editors/ui/modal_watcher.h"
#include "link/port_table.h"
#include "sim/equipment_emulator.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TMainFormSafeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EquipmentEmulator> m_emulator;

    void startEquipment(const EmulatorFaults& faults = {})
    {
        EmulatorOptions options;
        options.faults = faults;
        m_emulator = std::make_unique<EquipmentEmulator>(options);
        QString error;
        QVERIFY2(m_emulator->Start(&error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM3=") + m_emulator->DevicePath(), &error));
    }

    static void trigger(TMainForm& form, QAction* action)
    {
        QSignalSpy finished(&form, &TMainForm::TransferFinished);
        action->trigger(); // a command that waits for its workflow has ended already
        [&] { QVERIFY(!finished.isEmpty() || finished.wait(60000)); }();
    }

    static int writes(const QList<QByteArray>& commands)
    {
        int n = 0;
        for (const QByteArray& c : commands)
            n += c.startsWith("*E2P") ? 1 : 0;
        return n;
    }

private slots:
    void init()
    {
        const std::unique_ptr<QSettings> store = Settings::Open();
        QSettings& settings = *store;
        settings.remove(QLatin1String(TMainForm::VerifySettingsKey));
        settings.remove(QLatin1String(TMainForm::BackupSettingsKey));
        QDir(BackupStore::DefaultFolder()).removeRecursively();
    }
    void cleanup()
    {
        m_emulator.reset();
        PortTable::SetCurrent(*PortTable::Parse(QString(), nullptr));
    }

    void switches_onByDefault_andRemembered()
    {
        {
            TMainForm form;
            QVERIFY(form.VerifyAction()->isCheckable() && form.VerifyAction()->isChecked());
            QVERIFY(form.BackupAction()->isCheckable() && form.BackupAction()->isChecked());
            QCOMPARE(form.VerifyAction()->text(), QStringLiteral("&Verify after sending"));
            QCOMPARE(form.BackupAction()->text(), QStringLiteral("&Back up the equipment before sending"));
            QVERIFY(form.GetWorkbench().GetSendOptions().verify);
            form.BackupAction()->setChecked(false);
            // Without a document there is nothing to send or compare.
            QVERIFY(!form.SendSelectedAction()->isEnabled());
            QVERIFY(!form.CompareEquipmentAction()->isEnabled());
            QVERIFY(!form.CompareFileAction()->isEnabled());
            QVERIFY(form.OpenBackupAction()->isEnabled());
        }
        TMainForm again;
        QVERIFY(again.VerifyAction()->isChecked());
        QVERIFY(!again.BackupAction()->isChecked());
        QVERIFY(!again.GetWorkbench().GetSendOptions().backup);
    }

    // A weak cell: the message box names the field, and no "*RST" goes out.
    void send_withVerify_showsTheDifference()
    {
        EmulatorFaults faults;
        faults.corruptWrite = 4;
        startEquipment(faults);
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        dialogs.Reply(MessageReply::Ok);
        form.Action(Command::FileNew)->trigger();
        trigger(form, form.Action(Command::SendData));
        QCOMPARE(dialogs.Asked().size(), 1);
        QCOMPARE(dialogs.Asked()[0].caption, QStringLiteral("Kestralin error"));
        QVERIFY2(dialogs.Asked()[0].text.contains(
                     QStringLiteral("point 3 \"Tuning frequency at first IF\": sent 1178.000 MHz, read 1178.001 MHz")),
                 qPrintable(dialogs.Asked()[0].text));
        QVERIFY(!m_emulator->Commands().contains("*RST"));
        const QStringList log = LogLines(form);
        QCOMPARE(CountStartingWith(log, QStringLiteral("equipment backed up to ")), 1);
        QCOMPARE(BackupStore().List().size(), 1);
    }

    void sendSelected_sendsTheCheckedBlocks()
    {
        startEquipment();
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        form.Action(Command::FileNew)->trigger();
        QVERIFY(form.SendSelectedAction()->isEnabled());
        ModalWatcher watcher(&form);
        bool allCheckedAtFirst = false;
        watcher.On(QStringLiteral("SendSelectedDialog"), [&](QWidget* w) {
            auto* dlg = static_cast<SendSelectedDialog*>(w);
            allCheckedAtFirst = dlg->Blocks().IsAll();
            dlg->ConfigCheck()->setChecked(false);
            dlg->PointsCheck()->setChecked(false);
            dlg->MessagesCheck()->setChecked(false);
            const bool refused = !dlg->SendButton()->isEnabled(); // nothing to send
            dlg->MessagesCheck()->setChecked(true);
            if (refused)
                dlg->SendButton()->click();
            return true;
        });
        trigger(form, form.SendSelectedAction());
        QVERIFY(allCheckedAtFirst);
        QCOMPARE(writes(m_emulator->Commands()), 52);
        QVERIFY(LogLines(form).contains(QStringLiteral("processed 52 data lines of 59")));
        QCOMPARE(m_emulator->Commands().last(), QByteArray("*RST"));
        QCOMPARE(dialogs.Unexpected(), 0);
    }

    void compare_withEquipmentAndWithFile()
    {
        startEquipment();
        QTemporaryDir dir;
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        form.Action(Command::FileNew)->trigger();
        form.GetProfile().SetPointSymRate(11, 30000);
        form.GetProfile().SetPointSymRate(2, 29000);
        ModalWatcher watcher(&form);
        QStringList rows;
        QString summary;
        watcher.On(QStringLiteral("CompareDialog"), [&](QWidget* w) {
            auto* dlg = static_cast<CompareDialog*>(w);
            summary = dlg->Summary()->text();
            rows.clear();
            QTableWidget* table = dlg->Table();
            // Sorted by record, point 3 comes before point 12.
            table->sortByColumn(CompareDialog::RecordColumn, Qt::DescendingOrder);
            table->sortByColumn(CompareDialog::RecordColumn, Qt::AscendingOrder);
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < CompareDialog::ColumnCount; ++c)
                    cells << table->item(r, c)->text();
                rows << cells.join(QLatin1Char('|'));
            }
            dlg->reject();
            return true;
        });
        trigger(form, form.CompareEquipmentAction());
        QVERIFY2(summary.startsWith(QStringLiteral("2 fields differ between this profile and the equipment on COM3")),
                 qPrintable(summary));
        QCOMPARE(rows, (QStringList {"Detection points|3|Symbol rate|29000 KS|27500 KS",
                                     "Detection points|12|Symbol rate|30000 KS|27500 KS"}));
        QCOMPARE(writes(m_emulator->Commands()), 0);
        QVERIFY(form.GetWorkbench().Modified());

        const QString path = dir.filePath(QStringLiteral("same.pro"));
        QVERIFY(form.GetWorkbench().SaveTo(path));
        dialogs.File(path);
        form.CompareFileAction()->trigger();
        QTRY_COMPARE(summary, QStringLiteral("No differences"));
        QCOMPARE(rows, QStringList());
        QCOMPARE(dialogs.Asked().last().caption, QStringLiteral("Compare with file"));
        QVERIFY(LogLines(form).contains(QStringLiteral("compare: 2 fields differ")));

        // One field, in the singular, in the dialog and the log.
        form.GetProfile().SetPointSymRate(2, 28000);
        dialogs.File(path);
        form.CompareFileAction()->trigger();
        QTRY_VERIFY2(summary.startsWith(QStringLiteral("1 field differs between this profile and same.pro")),
                     qPrintable(summary));
        QVERIFY(LogLines(form).contains(
            QStringLiteral("compare with file %1: 1 field differs").arg(QDir::toNativeSeparators(path))));
    }

    void openBackup_startsInTheBackupFolder()
    {
        TMainForm form;
        ScriptedDialogs dialogs(form);
        dialogs.File(QString());
        form.OpenBackupAction()->trigger();
        QCOMPARE(dialogs.Asked().size(), 1);
        QCOMPARE(dialogs.Asked()[0].kind, TMainForm::DialogRequest::OpenBackup);
        QCOMPARE(dialogs.Asked()[0].folder, BackupStore::DefaultFolder());
        QVERIFY(QFileInfo(BackupStore::DefaultFolder()).isDir());
    }

    void compareDialog_onItsOwn()
    {
        CompareDialog dlg;
        dlg.ShowDifferences(QStringLiteral("b.pro"),
                            {{ProfileBlock::Messages, 3, "Text", "Text", "\"A\"", "\"B\""},
                             {ProfileBlock::Config, 0, "SAT BAND", "SatBand", "Ku-Band", "C-Band"}},
                            {true, false, true});
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Compare with b.pro"));
        QVERIFY(dlg.Summary()->text().contains(QStringLiteral("Not compared (only one side holds them): detection points.")));
        QTableWidget* table = dlg.Table();
        QCOMPARE(table->rowCount(), 2);
        // The block column sorts in the profile's order.
        QCOMPARE(table->item(0, CompareDialog::BlockColumn)->text(), QStringLiteral("Configuration"));
        QCOMPARE(table->item(0, CompareDialog::RecordColumn)->text(), QString());
        QCOMPARE(table->horizontalHeaderItem(CompareDialog::ThisColumn)->text(), QStringLiteral("This value"));
        QCOMPARE(table->horizontalHeaderItem(CompareDialog::OtherColumn)->text(), QStringLiteral("Other value"));
        table->sortByColumn(CompareDialog::BlockColumn, Qt::DescendingOrder);
        QCOMPARE(table->item(0, CompareDialog::BlockColumn)->text(), QStringLiteral("Text messages"));
        dlg.ShowDifferences(QStringLiteral("b.pro"), {});
        QCOMPARE(dlg.Summary()->text(), QStringLiteral("No differences"));
        QCOMPARE(table->rowCount(), 0);
    }
};

QTEST_MAIN(TMainFormSafeTest)
#include "tmainform_safe_test.moc"
