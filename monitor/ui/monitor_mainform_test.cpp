// SPDX-License-Identifier: GPL-3.0-or-later
// The Monitor command of the main window, as `kestralin --monitor` offers it:
// the scan on the window's worker thread, then the modal monitor on the
// detected port, closed and freed at the end.

#include "app/ui/mainform_fixture.h"
#include "app/ui/tmainform.h"
#include "app/workbench.h"
#include "link/port_table.h"
#include "monitor/ui/tmonitordlg.h"
#include "sim/equipment_emulator.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

class MonitorMainFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EquipmentEmulator> m_emulator;

    // The log from the monitor's start line on.
    static QStringList MonitorLines(const TMainForm& form)
    {
        const QStringList lines = LogLines(form);
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("Tools: remote control monitor started at ")))
                return lines.mid(i);
        return {};
    }

private slots:
    void cleanup()
    {
        m_emulator.reset();
        PortTable::SetCurrent(*PortTable::Parse(QString(), nullptr));
    }

    void monitorOnDetectedEquipment()
    {
        m_emulator = std::make_unique<EquipmentEmulator>();
        QString error;
        QVERIFY2(m_emulator->Start(&error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM3=") + m_emulator->DevicePath(), &error));

        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        QVERIFY(!form.Action(Command::ToolsMonitor)->isEnabled());
        form.AllowMonitor(true);
        QVERIFY(form.Action(Command::ToolsMonitor)->isEnabled());

        auto* dlg = form.findChild<TMonitorDlg*>();
        QVERIFY(dlg);
        // While the dialog is up: the command is disabled; once the first step
        // has shown the answer, OK closes it.
        bool sawDialog = false;
        bool disabledMeanwhile = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, &form, [&] {
            if (!dlg->isVisible())
                return;
            sawDialog = true;
            disabledMeanwhile = !form.Action(Command::ToolsMonitor)->isEnabled();
            if (dlg->Freq(2)->text() == QLatin1String("---"))
                QTest::mouseClick(dlg->BtOk(), Qt::LeftButton);
        });
        closer.start(20);
        form.Action(Command::ToolsMonitor)->trigger();
        closer.stop();

        QVERIFY(sawDialog);
        QVERIFY(disabledMeanwhile);
        QCOMPARE(dlg->Freq(1)->text(), QStringLiteral("???"));
        QVERIFY(form.Detected());
        QVERIFY(form.GetWorkbench().Port() == nullptr);
        QVERIFY(form.Action(Command::ToolsMonitor)->isEnabled());
        QCOMPARE(dialogs.Unexpected(), 0);

        const QStringList lines = MonitorLines(form);
        QVERIFY2(lines.size() >= 4, qPrintable(LogLines(form).join(QLatin1Char('\n'))));
        QCOMPARE(lines.at(1), QStringLiteral("Detecting equipment and COM port"));
        QVERIFY(lines.contains(QStringLiteral("COM3 -> KESTRALIN+ ver3.39")));
        QVERIFY(lines.last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
        QVERIFY(m_emulator->Commands().contains("*?STT"));
    }

    void monitorWithoutEquipment()
    {
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        form.AllowMonitor(true);
        auto* dlg = form.findChild<TMonitorDlg*>();
        QVERIFY(dlg);
        bool sawDialog = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, &form, [&] {
            if (dlg->isVisible()) {
                sawDialog = true;
                dlg->reject();
            }
        });
        watcher.start(20);
        form.Action(Command::ToolsMonitor)->trigger();
        watcher.stop();

        QVERIFY(!sawDialog);
        QCOMPARE(dialogs.Unexpected(), 0);
        const QStringList lines = MonitorLines(form);
        QCOMPARE(lines.size(), 1 + 1 + 16 + 2);
        QCOMPARE(lines.at(1), QStringLiteral("Detecting equipment and COM port"));
        QCOMPARE(lines.at(18), QStringLiteral("ERROR: unable to send data. Check connection"));
        QVERIFY(lines.last().startsWith(QLatin1String("Tools: remote control monitor exit at ")));
        QVERIFY(form.Action(Command::ToolsMonitor)->isEnabled());
    }
};

QTEST_MAIN(MonitorMainFormTest)
#include "monitor_mainform_test.moc"
