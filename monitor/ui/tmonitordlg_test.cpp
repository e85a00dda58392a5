// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/ui/tmonitordlg.h"

#include "link/port_table.h"
#include "link/scripted_serial_device.h"
#include "profile/tprofile.h"
#include "link/serial_port.h"
#include "sim/emulated_line.h"

#include <QCheckBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int ExchangeWaitMs = 15000;

const char* const EnableNames[] = {"Enable1", "Enable2", "CheckBox1", "Enable4", "Enable5", "Enable6"};
const char* const BerNames[] = {"Edit1", "BER2", "BER3", "BER4", "BER5", "BER6"};

template <typename T>
T* Named(const QWidget& dlg, const QString& name)
{
    return dlg.findChild<T*>(name);
}

} // namespace

class TMonitorDlgTest : public QObject {
    Q_OBJECT

private:
    // The emulated equipment as COM3, with a port opened on it.
    bool Connect()
    {
        m_line = std::make_unique<EmulatedLine>(EmulatorOptions{}, 2);
        return m_line->Ready();
    }

    std::unique_ptr<EmulatedLine> m_line;

private slots:
    void cleanup()
    {
        m_line.reset();
    }

    void layoutAndInitialTexts()
    {
        TMonitorDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Monitor"));
        QCOMPARE(dlg.size(), QSize(823, 313));
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());

        for (int c = 1; c <= 6; ++c) {
            const QString n = QString::number(c);
            QGroupBox* box = dlg.Channel(c);
            QCOMPARE(box->title(), QStringLiteral("Channel ") + n);
            QCOMPARE(box->geometry().size(), QSize(129, 249));
            QCOMPARE(box->x(), 8 + 136 * (c - 1));

            auto* enable = Named<QCheckBox>(dlg, QLatin1String(EnableNames[c - 1]));
            QVERIFY(enable);
            QCOMPARE(enable->parentWidget(), box);
            QVERIFY(!enable->isChecked());
            const QPair<QString, QString> boxes[] = {
                {QStringLiteral("Freq") + n, QStringLiteral("650.00MHz")},
                {QStringLiteral("Power") + n, QStringLiteral("-47.0dBm")},
                {QStringLiteral("MER") + n, QStringLiteral("MER1")},
                {QLatin1String(BerNames[c - 1]), QStringLiteral("BER")},
            };
            for (const auto& [name, text] : boxes) {
                auto* edit = Named<QLineEdit>(dlg, name);
                QVERIFY2(edit, qPrintable(name));
                QCOMPARE(edit->parentWidget(), box);
                QCOMPARE(edit->text(), text);
            }
            auto* alarm = Named<QRadioButton>(dlg, QStringLiteral("Alarm") + n);
            auto* warning = Named<QRadioButton>(dlg, QStringLiteral("Warning") + n);
            QVERIFY(alarm && warning);
            QCOMPARE(alarm->text(), QStringLiteral("Alarm"));
            QCOMPARE(warning->text(), QStringLiteral("Warning"));
            QVERIFY(!alarm->isChecked() && !warning->isChecked());
        }

        QPushButton* ok = Named<QPushButton>(dlg, QStringLiteral("BtOk"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->font().bold());
        QCOMPARE(ok->size(), QSize(80, 38));
        QVERIFY(qAbs(ok->x() - (823 - ok->x() - ok->width())) <= 1); // centred
        QVERIFY(ok->y() >= 8 + 249);
        for (const char* name : {"BtDetect", "BtIdent", "BtAdjust"})
            QVERIFY2(Named<QPushButton>(dlg, QLatin1String(name)), name);

        auto* timer = dlg.findChild<QTimer*>(QStringLiteral("Timer1"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(!timer->isActive());
    }

    void enableLabelKeepsAGapToItsBox()
    {
        TMonitorDlg dlg;
        for (const char* name : EnableNames) {
            auto* box = Named<QCheckBox>(dlg, QLatin1String(name));
            QVERIFY(box);
            const QLabel* label = nullptr;
            for (const QLabel* l : box->parentWidget()->findChildren<QLabel*>())
                if (l->buddy() == box)
                    label = l;
            QVERIFY(label);
            const int textEnd = label->x() + label->contentsRect().left()
                                + label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(box->x() - textEnd >= 4, name);
        }
    }

    void alarmAndWarningExcludeWithinChannel()
    {
        TMonitorDlg dlg;
        dlg.show();
        QTest::mouseClick(dlg.Alarm(1), Qt::LeftButton);
        QTest::mouseClick(dlg.Warning(2), Qt::LeftButton);
        QVERIFY(dlg.Alarm(1)->isChecked());
        QVERIFY(dlg.Warning(2)->isChecked());
        QTest::mouseClick(dlg.Warning(1), Qt::LeftButton);
        QVERIFY(dlg.Warning(1)->isChecked());
        QVERIFY(!dlg.Alarm(1)->isChecked());
        QVERIFY(dlg.Warning(2)->isChecked()); // the other channel is untouched
    }

    void pollsAndStopsOnClose_data()
    {
        QTest::addColumn<bool>("byOk");
        QTest::newRow("OK button") << true;
        QTest::newRow("close box") << false;
    }

    void pollsAndStopsOnClose()
    {
        QFETCH(bool, byOk);
        QVERIFY(Connect());
        TMonitorDlg dlg;
        dlg.SetPort(&m_line->port);
        dlg.StartMonitor(nullptr);
        QVERIFY(dlg.Timer1().isActive());
        dlg.show();

        // The one-second timer drives the first step.
        QTRY_COMPARE_WITH_TIMEOUT(dlg.Freq(2)->text(), QStringLiteral("---"), ExchangeWaitMs);
        QCOMPARE(dlg.Freq(1)->text(), QStringLiteral("???"));
        QCOMPARE(dlg.RegisterValue(), std::uint16_t(0x00FF));
        for (int c = 1; c <= 6; ++c) {
            if (c > 2)
                QCOMPARE(dlg.Freq(c)->text(), QStringLiteral("650.00MHz"));
            QCOMPARE(dlg.Power(c)->text(), QStringLiteral("-47.0dBm"));
            QCOMPARE(dlg.MER(c)->text(), QStringLiteral("MER1"));
            QCOMPARE(dlg.BER(c)->text(), QStringLiteral("BER"));
        }

        if (byOk)
            QTest::mouseClick(dlg.BtOk(), Qt::LeftButton);
        else
            dlg.close();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), byOk ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(!dlg.Timer1().isActive());
        QVERIFY(!dlg.Session().Running());
    }

    void remoteKeyButtonSendsKey()
    {
        QVERIFY(Connect());
        TMonitorDlg dlg;
        dlg.SetPort(&m_line->port);
        dlg.StartMonitor(nullptr);
        dlg.show();
        QSignalSpy keys(&dlg.Session(), &MonitorSession::KeyFinished);
        // The first click may meet the register query: press until one is taken.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.Session().Busy(), ExchangeWaitMs);
        dlg.Timer1().stop();
        QTest::mouseClick(dlg.BtIdent(), Qt::LeftButton);
        QVERIFY(keys.wait(ExchangeWaitMs));
        QCOMPARE(keys.at(0).at(1).toBool(), true);
        QVERIFY(m_line->emulator.Commands().contains("*KF1"));
        dlg.accept();
    }

    // A meter answering in 90 ms: three keys clicked while the polling runs
    // all reach it, in the order clicked.
    void keysClickedDuringAPollAllGoOut()
    {
        EmulatorOptions options;
        options.faults.replyDelayMs = 90;
        m_line = std::make_unique<EmulatedLine>(options, 2);
        QVERIFY(m_line->Ready());
        TMonitorDlg dlg;
        dlg.SetPort(&m_line->port);
        dlg.StartMonitor(nullptr);
        dlg.show();
        QSignalSpy keys(&dlg.Session(), &MonitorSession::KeyFinished);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.Session().Busy(), ExchangeWaitMs);
        QTest::mouseClick(dlg.BtDetect(), Qt::LeftButton);
        QTest::mouseClick(dlg.BtIdent(), Qt::LeftButton);
        QTest::mouseClick(dlg.BtAdjust(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 3, 6 * ExchangeWaitMs);
        QList<QByteArray> sent;
        for (const QByteArray& c : m_line->emulator.Commands())
            if (c.startsWith("*KF"))
                sent << c;
        QCOMPARE(sent, (QList<QByteArray>{"*KF0", "*KF1", "*KF2"}));
        dlg.accept();
    }

    void runModalReturnsAfterClose()
    {
        QVERIFY(Connect());
        TMonitorDlg dlg;
        // Close the modal dialog once the first step has shown the answer.
        QTimer closer;
        connect(&closer, &QTimer::timeout, &dlg, [&] {
            if (dlg.isVisible() && dlg.Freq(2)->text() == QLatin1String("---"))
                dlg.BtOkClick();
        });
        closer.start(20);
        SerialPort& port = m_line->port;
        FileLines lines;
        TProfile realProfile(&lines);
        QVERIFY(dlg.RunModal(port, realProfile));
        QCOMPARE(dlg.Session().Profile(), &realProfile);
        QVERIFY(!dlg.Session().Running());
        QVERIFY(port.IsOpen()); // the launcher closes it, not the dialog
    }

    void linkErrorClosesTheDialog()
    {
        // The launcher then shows "Unable to control equipment".
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM3=/dev/null"), nullptr));
        SerialPort port(std::make_unique<ScriptedSerialDevice>(QList<int>{}, ScriptedSerialDevice::ReadThrows));
        port.SelectPort(2);
        QVERIFY(port.OpenPort());
        FileLines lines;
        TProfile profile(&lines);
        TMonitorDlg dlg;
        QVERIFY(!dlg.RunModal(port, profile));
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.Session().Running());
        port.ClosePort();
    }
};

QTEST_MAIN(TMonitorDlgTest)
#include "tmonitordlg_test.moc"
