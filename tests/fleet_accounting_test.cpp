// SPDX-License-Identifier: GPL-3.0-or-later
// A fleet accounts for every meter: kestralin-cli fleet against emulated
// meters, with a named port whose meter is silent or whose device is
// missing, fewer meters than expected, and a verify that finds a field
// different; and single-meter detection naming each silent port.

#include "sim/emulator_fleet.h"
#include "tests/cli_process.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

int memoryWrites(const QList<QByteArray>& commands)
{
    int n = 0;
    for (const QByteArray& c : commands)
        n += c.startsWith("*E2P") ? 1 : 0;
    return n;
}

const QString NoAnswer = QStringLiteral("no answer (no XON within 3.4 s)");

} // namespace

class FleetAccountingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    CliRun run(const QStringList& arguments) { return RunCli(arguments, m_dir.path()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        QCOMPARE(run({QStringLiteral("new"), QStringLiteral("site.pro")}).exitCode, 0);
    }

    // A meter on the bench that never answers is a failure row, not left out.
    void silentNamedPortIsAFailure()
    {
        QList<EmulatorOptions> options(2);
        QString error;
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("2:silent-after=0"), &options, &error));
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        const CliRun r = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"), QStringLiteral("send"),
                              QStringLiteral("--no-backup"), QStringLiteral("site.pro"), QStringLiteral("--log-dir"),
                              QStringLiteral("logs")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("kestralin-cli fleet: COM2: ") + NoAnswer + QLatin1Char('\n')),
                 qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("1 of 2 meter(s) done; logs in ")
                                + QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("logs")))),
                 qPrintable(r.out.join('\n')));
        QCOMPARE(r.out.filter(QRegularExpression(QStringLiteral("^COM2 +- +") + QRegularExpression::escape(NoAnswer))).size(), 1);
        QCOMPARE(memoryWrites(fleet.Meter(0).Commands()), 69); // the other meter is programmed all the same

        // fleet detect says the same.
        const CliRun detect = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"), QStringLiteral("detect")});
        QCOMPARE(detect.exitCode, 1);
        QVERIFY2(detect.err.contains(QStringLiteral("COM2: ") + NoAnswer), qPrintable(detect.err));
    }

    void missingDeviceIsAFailure()
    {
        EmulatorFleet fleet;
        QString error;
        QVERIFY2(fleet.Start(QList<EmulatorOptions>(1), &error), qPrintable(error));
        const QString ports = fleet.PortSpec() + QStringLiteral(",COM9=") + m_dir.filePath(QStringLiteral("no-such-tty"));
        const CliRun r = run({QStringLiteral("--ports"), ports, QStringLiteral("fleet"), QStringLiteral("send"),
                              QStringLiteral("--no-backup"), QStringLiteral("site.pro"), QStringLiteral("--log-dir"),
                              QStringLiteral("logs")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("COM9: not available: the device does not exist")), qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("1 of 2 meter(s) done; logs in ")
                               + QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("logs")))));
    }

    // Fewer meters than the batch has: nothing is written to any.
    void expectMoreThanFound()
    {
        EmulatorFleet fleet;
        QString error;
        QVERIFY2(fleet.Start(QList<EmulatorOptions>(2), &error), qPrintable(error));
        const CliRun r = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"), QStringLiteral("send"),
                              QStringLiteral("--expect"), QStringLiteral("3"), QStringLiteral("site.pro"),
                              QStringLiteral("--log-dir"), QStringLiteral("logs")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("kestralin-cli fleet: only 2 of 3 expected meter(s) found; nothing was written "
                                       "to any meter\n"));
        for (int m = 0; m < 2; ++m)
            QCOMPARE(memoryWrites(fleet.Meter(m).Commands()), 0);

        const CliRun enough = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"), QStringLiteral("send"),
                                   QStringLiteral("--expect"), QStringLiteral("2"), QStringLiteral("--no-backup"),
                                   QStringLiteral("site.pro"), QStringLiteral("--log-dir"), QStringLiteral("logs")});
        QCOMPARE(enough.exitCode, 0);
        QCOMPARE(enough.err, QString());
    }

    // The field a verify found different is said where failures are said.
    void verifyDifferenceOnStandardError()
    {
        QList<EmulatorOptions> options(2);
        QString error;
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("1:corrupt-write=4"), &options, &error));
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        const CliRun r = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("fleet"), QStringLiteral("send"),
                              QStringLiteral("--no-backup"), QStringLiteral("site.pro"), QStringLiteral("--log-dir"),
                              QStringLiteral("logs")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("kestralin-cli fleet: COM1 KESTRALIN+: not verified: 1 field differs\n")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("kestralin-cli fleet: COM1 KESTRALIN+: verify: point 3 ")), qPrintable(r.err));
    }

    // Where nothing answers, each silent port is named with its reason.
    void silentPortsNamedWhenNothingAnswers()
    {
        QList<EmulatorOptions> options(2);
        QString error;
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("1:silent-after=0"), &options, &error));
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("2:silent-after=0"), &options, &error));
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        const CliRun detect = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("detect")});
        QCOMPARE(detect.exitCode, 1);
        QVERIFY2(detect.err.contains(QStringLiteral("COM1: ") + NoAnswer + QLatin1Char('\n')), qPrintable(detect.err));
        QVERIFY2(detect.err.contains(QStringLiteral("COM2: ") + NoAnswer + QLatin1Char('\n')), qPrintable(detect.err));
        const CliRun json = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("detect"), QStringLiteral("--json")});
        const QJsonArray problems = QJsonDocument::fromJson(json.out.join('\n').toUtf8()).object()[QStringLiteral("problems")].toArray();
        const QJsonObject silent {{QStringLiteral("port"), QStringLiteral("COM1")}, {QStringLiteral("line"), QJsonValue()},
                                  {QStringLiteral("reason"), NoAnswer}};
        QVERIFY2(problems.contains(silent), qPrintable(json.out.join('\n')));
        const CliRun send = run({QStringLiteral("--ports"), fleet.PortSpec(), QStringLiteral("send"), QStringLiteral("site.pro")});
        QCOMPARE(send.exitCode, 1);
        QVERIFY2(send.err.contains(QStringLiteral("COM2: ") + NoAnswer), qPrintable(send.err));
    }
};

QTEST_GUILESS_MAIN(FleetAccountingTest)
#include "fleet_accounting_test.moc"
