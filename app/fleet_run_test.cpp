// SPDX-License-Identifier: GPL-3.0-or-later
// A fleet of emulated meters at work: every meter on its own line, a failed
// meter never stopping or hiding the others, each meter's log on file, the
// received profiles under names that touch no existing file.

#include "app/fleet_run.h"
#include "app/fleet_workflow.h"
#include "app/send_line.h"
#include "base/file_name.h"
#include "link/cancel_token.h"
#include "link/port_table.h"
#include "profile/pro_file.h"
#include "profile/tprofile.h"
#include "sim/emulator_fleet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a list of .pro lines leaves in a memory, up to (not including) the
// data line numbered stopAt (1-based among the memory writes; 0: all of them).
QByteArray Applied(QByteArray memory, const FileLines& lines, int stopAt = 0)
{
    int writes = 0;
    for (const QByteArray& line : lines) {
        const SendLine parsed = ClassifySendLine(line);
        if (parsed.kind != SendLine::Kind::Command)
            continue;
        if (stopAt > 0 && ++writes >= stopAt)
            break;
        EquipmentEmulator::ApplyWriteCommand(parsed.command, &memory);
    }
    return memory;
}

TProfile Profile(int minDetLev)
{
    TProfile profile(nullptr);
    profile.SetDefaults();
    profile.SetMinDetLev(minDetLev);
    return profile;
}

FileLines ProfileLines(int minDetLev)
{
    FileLines lines;
    Profile(minDetLev).WriteToList(lines, QStringLiteral("batch.pro"));
    return lines;
}

// Records what the observer is told, from whichever thread.
struct Recorder : FleetRun::Observer {
    QList<int> started;
    QList<int> finished;
    QMap<int, int> lastDone;
    void MeterStarted(int row) override { started << row; }
    void MeterProgress(int row, int done, int) override { lastDone[row] = done; }
    void MeterFinished(int row, const FleetResult&) override { finished << row; }
};

} // namespace

class FleetRunTest : public QObject {
    Q_OBJECT

private slots:
    void sendsToEveryMeterAndOneFailureHidesNoOther()
    {
        // Eight meters with old contents of their own; the third NAKs its tenth write.
        const FileLines old = ProfileLines(11);
        const QByteArray oldMemory = Applied(QByteArray(EmulatorMemorySize, char(0xFF)), old);
        QList<EmulatorOptions> options(8);
        for (EmulatorOptions& o : options)
            o.memory = oldMemory;
        QString error;
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("3:nak-at=10"), &options, &error));
        // Meter 6 takes its fourth write (point 3) with one bit changed: the read-back finds it.
        QVERIFY(EmulatorFleet::ApplyFault(QStringLiteral("6:corrupt-write=4"), &options, &error));
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(fleet.PortSpec(), &error));

        const QList<FleetMeter> meters = FleetWorkflow::Detect(AllPorts(), {}).meters;
        QCOMPARE(meters.size(), 8);
        for (int m = 0; m < 8; ++m) {
            QCOMPARE(meters[m].portName, QStringLiteral("COM%1").arg(m + 1));
            QCOMPARE(meters[m].devicePath, fleet.Meter(m).DevicePath());
            QCOMPARE(meters[m].modelName, QByteArray("KESTRALIN+"));
        }

        // Each meter gets the profile as a Send to it alone sends it: message 0 names its model.
        const TProfile profile = Profile(77);
        const FileLines sent = FleetLinesFor(profile, QStringLiteral("batch.pro"), ModelKestralinPlus);
        QCOMPARE(sent.size(), 78);
        QTemporaryDir dir;
        Recorder recorder;
        FleetRun run(meters, &recorder);
        QVERIFY2(run.Start(FleetSendJob(profile, QStringLiteral("batch.pro"), FleetSendOptions()), dir.path(), &error),
                 qPrintable(error));
        run.Wait();
        QVERIFY(run.Finished());

        const QList<FleetResult> results = run.Results();
        QCOMPARE(recorder.finished.size(), 8);
        QCOMPARE(recorder.started.size(), 8);
        for (int m = 0; m < 8; ++m) {
            QFile log(dir.filePath(PortLogFileName(QStringLiteral("COM%1").arg(m + 1))));
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QByteArray text = log.readAll();
            if (m == 2) {
                // The tenth write is the tenth data line: lines 1-5 are the
                // header, 6 the configuration comment, 7 its data line, 8 the
                // points comment, 9.. the points: the tenth write is line 17.
                QCOMPARE(results[m].kind, FleetResult::Kind::Failed);
                QCOMPARE(results[m].failedLine, 17);
                QCOMPARE(results[m].Text().left(17), QStringLiteral("failed at line 17"));
                QCOMPARE(fleet.Meter(m).Memory(), Applied(oldMemory, sent, 10));
                QVERIFY(text.contains("error at: " + sent.at(16)));
                QVERIFY(!text.contains("sent to remote equipment"));
            } else if (m == 5) {
                QCOMPARE(results[m].kind, FleetResult::Kind::NotVerified);
                QCOMPARE(results[m].Text(), QStringLiteral("not verified: 1 field differs"));
                QVERIFY(text.contains("verify: point 3 "));
                QVERIFY(!fleet.Meter(m).Commands().contains("*RST"));
            } else {
                QCOMPARE(results[m].kind, FleetResult::Kind::Verified);
                QCOMPARE(results[m].Text(), QStringLiteral("sent and verified"));
                QCOMPARE(fleet.Meter(m).Memory(), Applied(oldMemory, sent));
                QCOMPARE(fleet.Meter(m).Memory().mid(MessagesAddress, 11), QByteArray("KESTRALIN+\0", 11));
                QVERIFY(text.contains("batch.pro sent to remote equipment\r\nprocessed 69 data lines of 78\r\n"));
                QCOMPARE(fleet.Meter(m).Commands().last(), QByteArray("*RST"));
                QVERIFY(recorder.lastDone.value(m) > 0);
            }
            QVERIFY(text.startsWith("Tools: send data started at "));
            // Each meter was backed up before its first write, into a file of its own.
            QVERIFY(text.contains("equipment backed up to "));
            QVERIFY2(QFile::exists(results[m].backup), qPrintable(results[m].backup));
            QVERIFY(results[m].backup.contains(QStringLiteral("_COM%1_KESTRALIN+").arg(m + 1)));
            QVERIFY(text.contains(QStringLiteral("COM%1 (%2) -> KESTRALIN+ ver3.39\r\n").arg(m + 1).arg(fleet.Meter(m).DevicePath()).toUtf8()));
        }
    }

    void receivesEveryMeterIntoNamesThatTouchNoFile()
    {
        QList<EmulatorOptions> options(3);
        options[1].modelName = "QUARTEL-3S";
        FileLines first = ProfileLines(21);
        options[0].memory = Applied(QByteArray(EmulatorMemorySize, char(0xFF)), first);
        options[2].faults.silentAfter = 20; // stops answering during the points
        QString error;
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(fleet.PortSpec(), &error));

        QTemporaryDir dir;
        // Somebody's earlier file of the same name stays as it was.
        const QString taken = dir.filePath(QStringLiteral("COM1_KESTRALIN+.pro"));
        QFile earlier(taken);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("keep me\n");
        earlier.close();

        FleetRun run(FleetWorkflow::Detect(AllPorts(), {}).meters, nullptr);
        QCOMPARE(run.Meters().size(), 3);
        QVERIFY(run.Start(FleetReceiveJob(dir.path(), "*58203"), dir.filePath(QStringLiteral("logs")), &error));
        run.Wait();
        const QList<FleetResult> results = run.Results();
        QCOMPARE(results[0].kind, FleetResult::Kind::Received);
        QCOMPARE(results[0].file, dir.filePath(QStringLiteral("COM1_KESTRALIN+-1.pro")));
        QCOMPARE(results[1].kind, FleetResult::Kind::Received);
        QCOMPARE(results[1].file, dir.filePath(QStringLiteral("COM2_QUARTEL-3S.pro")));
        QCOMPARE(results[2].kind, FleetResult::Kind::Failed);
        QVERIFY(results[2].failedRead);
        QVERIFY2(results[2].Text().startsWith(QStringLiteral("failed at read ")), qPrintable(results[2].Text()));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("COM3_KESTRALIN+.pro"))));

        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("keep me\n"));
        FileLines lines;
        QVERIFY(ReadProFile(results[0].file, lines).ok);
        TProfile received(&lines);
        received.LoadFromList();
        QCOMPARE(received.GetMinDetLev(), 21);
    }

    void stopEndsEveryMeterSoon()
    {
        QList<EmulatorOptions> options(3);
        for (EmulatorOptions& o : options)
            o.faults.wirePacing = true;
        QString error;
        EmulatorFleet fleet;
        QVERIFY2(fleet.Start(options, &error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(fleet.PortSpec(), &error));
        QTemporaryDir dir;
        struct StopAtTen : FleetRun::Observer {
            FleetRun* run = nullptr;
            void MeterProgress(int, int done, int) override
            {
                if (done == 10)
                    run->Stop();
            }
        } stopper;
        FleetRun run(FleetWorkflow::Detect(AllPorts(), {}).meters, &stopper);
        stopper.run = &run;
        QVERIFY(run.Start(FleetSendJob(Profile(5), QStringLiteral("x.pro"), FleetSendOptions()), dir.path(), &error));
        run.Wait();
        for (const FleetResult& result : run.Results())
            QCOMPARE(result.kind, FleetResult::Kind::Stopped);
        for (int m = 0; m < 3; ++m)
            QVERIFY(!fleet.Meter(m).Commands().contains("*RST"));
    }

    void logFolderThatCannotBeMade()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("plain")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FleetMeter meter;
        meter.portName = QStringLiteral("COM1");
        FleetRun run({meter}, nullptr);
        QString error;
        QVERIFY(!run.Start(FleetSendJob(Profile(5), QString(), FleetSendOptions()), file.fileName(), &error));
        QVERIFY2(error.contains(file.fileName()) && error.contains(QStringLiteral("not a folder")), qPrintable(error));
    }
};

QTEST_APPLESS_MAIN(FleetRunTest)
#include "fleet_run_test.moc"
