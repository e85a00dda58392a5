// SPDX-License-Identifier: GPL-3.0-or-later
// The probe of every port at once against emulated meters and silent lines:
// outcomes in COM order with the sequential scan's winner, nothing written to
// a line that never sent XON, the access code only for the port kept.

#include "app/port_probe.h"
#include "link/port_table.h"
#include "sim/emulator_fleet.h"

#include <QTest>

namespace {

// One character per port, COM1 first: M a KESTRALIN+, Q a QUARTEL-3S (accepted,
// takes no access code), x a model outside the table, s a line that never
// answers, - no device mapped.
struct Layout {
    EmulatorFleet fleet;
    QList<int> meterOfPort; // port index -> meter index, -1 when unmapped

    bool Start(const QString& text, QString* error)
    {
        QList<EmulatorOptions> options;
        for (QChar c : text) {
            if (c == QLatin1Char('-')) {
                meterOfPort << -1;
                continue;
            }
            EmulatorOptions o;
            if (c == QLatin1Char('Q'))
                o.modelName = "QUARTEL-3S";
            else if (c == QLatin1Char('x'))
                o.modelName = "FOOBAR";
            else if (c == QLatin1Char('s'))
                o.faults.silentAfter = 0;
            meterOfPort << int(options.size());
            options << o;
        }
        if (!fleet.Start(options, error))
            return false;
        QStringList spec;
        for (int port = 0; port < meterOfPort.size(); ++port) {
            if (meterOfPort[port] >= 0)
                spec << QStringLiteral("COM%1=%2").arg(port + 1).arg(fleet.Meter(meterOfPort[port]).DevicePath());
        }
        const auto table = PortTable::Parse(spec.join(QLatin1Char(',')), error);
        if (!table)
            return false;
        PortTable::SetCurrent(*table);
        return true;
    }
};

QString KindLetters(const QList<PortProbeOutcome>& outcomes)
{
    QString letters;
    for (const PortProbeOutcome& o : outcomes) {
        switch (o.kind) {
        case PortProbeOutcome::Kind::NotAvailable: letters += QLatin1Char('-'); break;
        case PortProbeOutcome::Kind::NotUsed: letters += QLatin1Char('n'); break;
        case PortProbeOutcome::Kind::Accepted: letters += QLatin1Char('A'); break;
        case PortProbeOutcome::Kind::Stopped: letters += QLatin1Char('?'); break;
        }
    }
    return letters;
}

} // namespace

class PortProbeTest : public QObject {
    Q_OBJECT

private slots:
    void scanInPortOrder_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("lastFound");
        QTest::addColumn<int>("winner");
        QTest::addColumn<QString>("reported"); // kinds of the ports reported, COM1 first
        QTest::newRow("meter first") << "Mss-x" << -1 << 0 << "A";
        QTest::newRow("meter last") << "s-xsM" << -1 << 4 << "n-nnA";
        QTest::newRow("meter in the middle") << "sxM-s" << -1 << 2 << "nnA";
        QTest::newRow("two meters, the lower wins") << "-sQsM" << -1 << 2 << "-nA";
        QTest::newRow("two meters, the higher found last time") << "xMsM" << 3 << 1 << "nA";
        QTest::newRow("found last time") << "--sM-" << 3 << 3 << "--nA";
        QTest::newRow("none") << "sx-s" << -1 << -1 << "nn-n------------";
    }

    void scanInPortOrder()
    {
        QFETCH(QString, layout);
        QFETCH(int, lastFound);
        QFETCH(int, winner);
        QFETCH(QString, reported);
        Layout line;
        QString error;
        QVERIFY2(line.Start(layout, &error), qPrintable(error));

        QList<PortProbeOutcome> outcomes;
        const int found = ScanInPortOrder("*58203", lastFound, PortSlots, [&](const PortProbeOutcome& o) { outcomes << o; });
        QCOMPARE(found, winner);
        QCOMPARE(KindLetters(outcomes), reported);
        for (int k = 0; k < outcomes.size(); ++k) {
            QCOMPARE(outcomes[k].index, k);
            QCOMPARE(outcomes[k].portName, QStringLiteral("COM%1").arg(k + 1));
        }
        if (winner >= 0) {
            const PortProbeOutcome& kept = outcomes.last();
            QCOMPARE(kept.modelName, layout[winner] == QLatin1Char('Q') ? QByteArray("QUARTEL-3S") : QByteArray("KESTRALIN+"));
            QCOMPARE(kept.version.text, QByteArray("3.39"));
        }

        for (int port = 0; port < layout.size(); ++port) {
            const int meter = line.meterOfPort[port];
            if (meter < 0)
                continue;
            const QList<QByteArray> commands = line.fleet.Meter(meter).Commands();
            const QChar c = layout[port];
            if (c == QLatin1Char('s')) {
                QVERIFY2(commands.isEmpty(), qPrintable(QStringLiteral("COM%1 got %2").arg(port + 1).arg(commands.size())));
                continue;
            }
            // Only the port kept gets the access code, and only a model that takes one.
            const bool keptKestralin = port == winner && c == QLatin1Char('M');
            QCOMPARE(commands.contains("*58203"), keptKestralin);
            if (port <= winner || winner < 0)
                QVERIFY(commands.mid(0, 2) == (QList<QByteArray> {"*?NAM", "*?VER"}));
        }
    }

    void probeReportsEveryPortAndStops()
    {
        Layout line;
        QString error;
        QVERIFY2(line.Start(QStringLiteral("MsQ-x"), &error), qPrintable(error));
        PortProbe probe;
        probe.Start({0, 1, 2, 3, 4});
        QCOMPARE(probe.Result(0).kind, PortProbeOutcome::Kind::Accepted);
        QCOMPARE(probe.Result(2).kind, PortProbeOutcome::Kind::Accepted);
        QCOMPARE(probe.Result(3).kind, PortProbeOutcome::Kind::NotAvailable);
        QCOMPARE(probe.Result(3).openError, LinkError::NotMapped);
        QCOMPARE(probe.Result(4).kind, PortProbeOutcome::Kind::NotUsed);
        QCOMPARE(probe.Result(0).devicePath, line.fleet.Meter(0).DevicePath());
        // The silent line is still waiting for XON; a stop ends it at once.
        probe.Stop();
        QCOMPARE(probe.Result(1).kind, PortProbeOutcome::Kind::Stopped);
        // Every port is closed again: each opens as before.
        for (int port : {0, 1, 2, 4}) {
            SerialPort again;
            again.SelectPort(port);
            QVERIFY2(again.OpenPort(), qPrintable(again.LastErrorText()));
        }
        QVERIFY(!line.fleet.Meter(0).Commands().contains("*58203"));
    }
};

QTEST_APPLESS_MAIN(PortProbeTest)
#include "port_probe_test.moc"
