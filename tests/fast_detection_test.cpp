// SPDX-License-Identifier: GPL-3.0-or-later
// Fast detection (every port probed at once) against the port-by-port scan,
// on the same layouts of emulated meters, silent lines, absent and broken
// ports: the same port found, the same log lines, images and panels in the
// same order, the same commands on every line.

#include "app/workbench.h"
#include "link/port_table.h"
#include "sim/emulator_fleet.h"
#include "tests/recorder_frontend.h"

#include <QCoreApplication>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QTest>

namespace {

// One character per port, COM1 first: M a KESTRALIN+ 3.39, K a KESTRALIN 3.40,
// Q a QUARTEL-3S (accepted, takes no access code), x a model outside the
// table, s a line that never answers, ! a device that does not exist, - no
// device mapped.
struct Layout {
    EmulatorFleet fleet;
    QList<int> meterOfPort; // port index -> meter, -1 when there is none

    bool Start(const QString& text, QString* error)
    {
        QList<EmulatorOptions> options;
        QStringList spec;
        for (int port = 0; port < text.size(); ++port) {
            const QChar c = text[port];
            meterOfPort << -1;
            if (c == QLatin1Char('-'))
                continue;
            if (c == QLatin1Char('!')) {
                spec << QStringLiteral("COM%1=/nonexistent/ttyUSB%1").arg(port + 1);
                continue;
            }
            EmulatorOptions o;
            if (c == QLatin1Char('K')) {
                o.modelName = "KESTRALIN";
                o.versionText = "3.40";
            } else if (c == QLatin1Char('Q')) {
                o.modelName = "QUARTEL-3S";
            } else if (c == QLatin1Char('x')) {
                o.modelName = "FOOBAR";
            } else if (c == QLatin1Char('s')) {
                o.faults.silentAfter = 0;
            }
            meterOfPort[port] = int(options.size());
            options << o;
        }
        if (!fleet.Start(options, error))
            return false;
        for (int port = 0; port < text.size(); ++port) {
            if (meterOfPort[port] >= 0)
                spec << QStringLiteral("COM%1=%2").arg(port + 1).arg(fleet.Meter(meterOfPort[port]).DevicePath());
        }
        const auto table = PortTable::Parse(spec.join(QLatin1Char(',')), error);
        if (!table)
            return false;
        PortTable::SetCurrent(*table);
        return true;
    }

    QList<QList<QByteArray>> TakeCommands()
    {
        QList<QList<QByteArray>> all;
        for (int m = 0; m < fleet.Count(); ++m) {
            all << fleet.Meter(m).Commands();
            fleet.Meter(m).ClearCommands();
        }
        return all;
    }
};

// What one detection showed and did.
struct Seen {
    QStringList events;
    bool detected = false;
    int port = -1;
    QString model, version;
    int published = ModelUnknown;
    QByteArray message0;
    QString lastPort;
};

Seen Detect(bool fast, const QString& lastPort)
{
    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    if (lastPort.isEmpty())
        settings.remove(QLatin1String(Workbench::LastPortSettingsKey));
    else
        settings.setValue(QLatin1String(Workbench::LastPortSettingsKey), lastPort);
    settings.sync();

    RecorderFrontEnd ui;
    Workbench wb(ui);
    wb.SetFastDetection(fast);
    wb.Detect();
    Seen seen;
    seen.events = ui.events;
    seen.detected = wb.Detected();
    seen.port = wb.DetectedPortIndex();
    seen.model = wb.ModelName();
    seen.version = wb.VersionText();
    seen.published = wb.GetDetectedModel();
    seen.message0 = wb.GetProfile().GetMessageText(0);
    seen.lastPort = Settings::Open()->value(QLatin1String(Workbench::LastPortSettingsKey)).toString();
    return seen;
}

} // namespace

class FastDetectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Kestralin"));
        QCoreApplication::setApplicationName(QStringLiteral("kestralin"));
    }

    void sameAsThePortByPortScan_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("lastPort"); // where equipment was found last time
        QTest::addColumn<int>("found");
        QTest::newRow("meter first") << "Ms!x" << "" << 0;
        QTest::newRow("meter last") << "s!xM" << "" << 3;
        QTest::newRow("meter in the middle") << "x-K-s" << "" << 2;
        QTest::newRow("two meters") << "sQ-M" << "" << 1;
        QTest::newRow("two meters, the higher found last time") << "xM-K" << "COM4" << 1;
        QTest::newRow("found where it was last time") << "-!-M" << "COM4" << 3;
        QTest::newRow("none") << "s-x!" << "COM1" << -1;
    }

    void sameAsThePortByPortScan()
    {
        QFETCH(QString, layout);
        QFETCH(QString, lastPort);
        QFETCH(int, found);
        Layout line;
        QString error;
        QVERIFY2(line.Start(layout, &error), qPrintable(error));

        const Seen one = Detect(false, lastPort);
        const QList<QList<QByteArray>> oneCommands = line.TakeCommands();
        const Seen all = Detect(true, lastPort);
        const QList<QList<QByteArray>> allCommands = line.TakeCommands();

        QCOMPARE(one.port, found);
        QCOMPARE(all.events, one.events);
        QCOMPARE(all.detected, one.detected);
        QCOMPARE(all.port, one.port);
        QCOMPARE(all.model, one.model);
        QCOMPARE(all.version, one.version);
        QCOMPARE(all.published, one.published);
        QCOMPARE(all.message0, one.message0);
        QCOMPARE(all.lastPort, one.lastPort);
        QCOMPARE(all.lastPort, found >= 0 ? QStringLiteral("COM%1").arg(found + 1) : lastPort);

        // The same commands reached the lines up to the port found; above it
        // a meter may have been asked who it is, but nothing more, and a
        // silent line never heard a byte.
        for (int port = 0; port < layout.size(); ++port) {
            const int meter = line.meterOfPort[port];
            if (meter < 0)
                continue;
            if (found < 0 || port <= found) {
                QCOMPARE(allCommands[meter], oneCommands[meter]);
            } else {
                for (const QByteArray& command : allCommands[meter])
                    QVERIFY2(command == "*?NAM" || command == "*?VER", command.constData());
            }
            if (layout[port] == QLatin1Char('s'))
                QVERIFY(allCommands[meter].isEmpty());
        }
    }
};

QTEST_APPLESS_MAIN(FastDetectionTest)
#include "fast_detection_test.moc"
