// SPDX-License-Identifier: GPL-3.0-or-later
// Send with its safety options against the emulated equipment over real
// pseudo-terminals: read-back verify, the backup before the first write,
// only some blocks, the comparisons, and a Send with everything off that is
// the Send of old, command for command and line for line.

#include "app/backup_store.h"
#include "app/workbench.h"
#include "link/port_table.h"
#include "profile/pro_file.h"
#include "sim/equipment_emulator.h"
#include "tests/recorder_frontend.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

int countStarting(const QList<QByteArray>& commands, const QByteArray& prefix)
{
    int n = 0;
    for (const QByteArray& c : commands)
        n += c.startsWith(prefix) ? 1 : 0;
    return n;
}

// The commands of a Send: those after the detection's three.
QList<QByteArray> sendCommands(const EquipmentEmulator& equipment)
{
    return equipment.Commands().mid(3);
}

} // namespace

class SafeSendTest : public QObject {
    Q_OBJECT

    // The equipment on COM1 (the whole table), a new document, detected.
    struct Site {
        QTemporaryDir dir;
        std::unique_ptr<EquipmentEmulator> equipment;
        RecorderFrontEnd ui;
        Workbench wb {ui};
        QString backups() const { return dir.filePath(QStringLiteral("backups")); }
    };

    bool prepare(Site& site, const EmulatorOptions& options = {})
    {
        EmulatorOptions o = options;
        o.modelName = "KESTRALIN+";
        o.versionText = "3.40";
        site.equipment = std::make_unique<EquipmentEmulator>(o);
        QString error;
        if (!site.equipment->Start(&error))
            return false;
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=") + site.equipment->DevicePath(), &error));
        site.wb.FileNewExecute();
        site.wb.Detect();
        return site.wb.Detected() && site.equipment->Commands().size() == 3;
    }

    static SendOptions safe(const Site& site)
    {
        SendOptions options;
        options.verify = true;
        options.backup = true;
        options.backupFolder = site.backups();
        return options;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Kestralin"));
        QCoreApplication::setApplicationName(QStringLiteral("kestralin"));
    }

    // Everything off: the access code, the 69 writes and "*RST", and the
    // log of a Send as it always was.
    void optionsOff_sendAsEver()
    {
        Site site;
        QVERIFY(prepare(site));
        site.wb.SetSendOptions(SendOptions {});
        QVERIFY(site.wb.SendDataExecute());
        const QList<QByteArray> commands = sendCommands(*site.equipment);
        QCOMPARE(commands.size(), 71);
        QCOMPARE(commands.first(), QByteArray("*58203"));
        QCOMPARE(countStarting(commands, "*E2P"), 69);
        QCOMPARE(commands.last(), QByteArray("*RST"));

        const QStringList log = site.ui.LogFrom(site.ui.log.filter(QStringLiteral("send data started")).first());
        QCOMPARE(log.size(), 1 + 78 + 2 + 1);
        for (int n = 1; n <= 78; ++n)
            QCOMPARE(log[n], QString::fromLatin1(site.wb.Lines().at(n - 1)) + QStringLiteral(" OK"));
        QCOMPARE(log[79], QStringLiteral("Untitled.PRO sent to remote equipment"));
        QCOMPARE(log[80], QStringLiteral("processed 69 data lines of 78"));
        QVERIFY(log[81].startsWith(QStringLiteral("Tools: send data exit at ")));
        QVERIFY(site.ui.messages.isEmpty());
        QVERIFY(!QDir(site.backups()).exists());
    }

    // A meter that stores one byte of point 3 wrong: the Send fails, names
    // the point, the field and both values, and does not restart it.
    void verify_weakCell_failsAndSendsNoReset()
    {
        Site site;
        EmulatorOptions options;
        options.faults.corruptWrite = 4; // config, point 1, point 2, point 3
        QVERIFY(prepare(site, options));
        SendOptions send;
        send.verify = true;
        site.wb.SetSendOptions(send);
        QVERIFY(!site.wb.SendDataExecute());
        QCOMPARE(site.wb.LastSendResult().status, TransferResult::Status::VerifyFailed);

        const QList<QByteArray> commands = sendCommands(*site.equipment);
        QVERIFY(!commands.contains("*RST"));
        QCOMPARE(countStarting(commands, "*?E2P"), 69);
        const QString line =
            QStringLiteral("verify: point 3 \"Tuning frequency at first IF\": sent 1178.000 MHz, read 1178.001 MHz");
        const QStringList log = site.ui.LogFrom(QStringLiteral("processed 69 data lines of 78"));
        QVERIFY2(log.size() >= 4, qPrintable(site.ui.log.join('\n')));
        QCOMPARE(log[1], QStringLiteral("verifying: reading back what was sent..."));
        QCOMPARE(log[2], line);
        QCOMPARE(log[3], QStringLiteral("ERROR: verify failed, 1 field differs; the equipment was not restarted"));
        QCOMPARE(site.ui.messages.size(), 1);
        QCOMPARE(site.ui.messages[0].caption, QStringLiteral("Kestralin error"));
        QVERIFY(site.ui.messages[0].text.contains(line.mid(8)));
    }

    // Both on and a sound meter: the backup comes before the first write,
    // the read-back after the count, "*RST" last.
    void backupAndVerify_soundEquipment_passesWithResetLast()
    {
        Site site;
        QVERIFY(prepare(site));
        // The meter holds a site of its own, which the backup must keep.
        site.wb.GetProfile().SetMessageText(1, "CO: OLD SITE");
        site.wb.GetProfile().SetPointSymRate(4, 22000);
        QVERIFY(site.wb.SendDataExecute());
        const QByteArray before = site.equipment->Memory();
        site.equipment->ClearCommands();
        site.wb.FileNewExecute();

        site.wb.SetSendOptions(safe(site));
        QVERIFY(site.wb.SendDataExecute());
        const QList<QByteArray> commands = site.equipment->Commands();
        QCOMPARE(commands.size(), 1 + 69 + 69 + 69 + 1);
        QCOMPARE(commands.first(), QByteArray("*58203"));
        QVERIFY(commands.mid(1, 69).join().count("*?E2P") == 69);
        QVERIFY(commands.mid(70, 69).join().count("*E2P") == 69 && !commands.mid(70, 69).join().contains("?"));
        QVERIFY(commands.mid(139, 69).join().count("*?E2P") == 69);
        QCOMPARE(commands.last(), QByteArray("*RST"));

        const QString path = site.wb.LastSendResult().backupPath;
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(site.backups()).absolutePath());
        QVERIFY(BackupStore::ParseFileName(QFileInfo(path).fileName()));
        QVERIFY(QFileInfo(path).fileName().endsWith(QStringLiteral("_COM1_KESTRALIN+.pro")));
        QVERIFY(site.ui.log.contains(QStringLiteral("equipment backed up to ") + QDir::toNativeSeparators(path)));
        QVERIFY(site.ui.log.contains(QStringLiteral("verified: 69 records read back as sent")));
        const qsizetype count = site.ui.log.lastIndexOf(QStringLiteral("processed 69 data lines of 78"));
        QCOMPARE(site.ui.log.value(count + 1), QStringLiteral("verifying: reading back what was sent..."));

        // The backup holds what the meter held before: sending it restores it.
        QVERIFY(site.wb.OpenFile(path));
        QCOMPARE(site.wb.GetProfile().GetMessageText(1), QByteArray("CO: OLD SITE"));
        QCOMPARE(site.wb.GetProfile().GetPointSymRate(4), std::uint16_t(22000));
        site.wb.SetSendOptions(SendOptions {});
        QVERIFY(site.wb.SendDataExecute());
        QCOMPARE(site.equipment->Memory(), before);
    }

    // A backup that cannot be read stops the Send before the first write.
    void backup_unreadable_stopsBeforeAnyWrite()
    {
        Site site;
        QVERIFY(prepare(site));
        EmulatorFaults faults;
        faults.silentAfter = 3 + 1 + 2; // detection, access code, config and point 1
        site.equipment->SetFaults(faults);
        site.wb.SetSendOptions(safe(site));
        QVERIFY(!site.wb.SendDataExecute());
        QCOMPARE(site.wb.LastSendResult().status, TransferResult::Status::BackupFailed);
        QCOMPARE(countStarting(site.equipment->Commands(), "*E2P"), 0);
        QCOMPARE(site.ui.log.filter(QStringLiteral(" OK")).size(), 0);
        QVERIFY(site.ui.log.contains(QStringLiteral("ERROR: unable to back up the equipment, nothing sent: "
                                                    "Detection points 2 to 16 not read: no answer to *?E2P0814014")));
        QCOMPARE(site.ui.messages.size(), 1);
        QVERIFY(site.ui.messages[0].text.startsWith(QStringLiteral("Unable to back up the equipment")));
        QVERIFY(!QDir(site.backups()).exists() || QDir(site.backups()).isEmpty());
    }

    void backup_unsavable_stopsBeforeAnyWrite()
    {
        Site site;
        QVERIFY(prepare(site));
        QFile blocker(site.backups());
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        site.wb.SetSendOptions(safe(site));
        QVERIFY(!site.wb.SendDataExecute());
        QCOMPARE(site.wb.LastSendResult().status, TransferResult::Status::BackupFailed);
        QCOMPARE(countStarting(site.equipment->Commands(), "*E2P"), 0);
        QVERIFY2(site.ui.messages.value(0).text.contains(QDir::toNativeSeparators(site.backups())),
                 qPrintable(site.ui.messages.value(0).text));
    }

    // Send selected: only the lines of the chosen blocks, and the backup
    // and the read-back cover exactly those.
    void sendSelected_data()
    {
        QTest::addColumn<bool>("config");
        QTest::addColumn<bool>("points");
        QTest::addColumn<bool>("messages");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("summary");
        QTest::newRow("messages") << false << false << true << 52 << "processed 52 data lines of 59";
        QTest::newRow("config, points") << true << true << false << 17 << "processed 17 data lines of 25";
        QTest::newRow("points") << false << true << false << 16 << "processed 16 data lines of 23";
    }
    void sendSelected()
    {
        QFETCH(bool, config);
        QFETCH(bool, points);
        QFETCH(bool, messages);
        QFETCH(int, writes);
        QFETCH(QString, summary);
        Site site;
        QVERIFY(prepare(site));
        site.wb.SetSendOptions(safe(site));
        QVERIFY(site.wb.SendSelectedExecute({config, points, messages}));
        const QList<QByteArray> commands = sendCommands(*site.equipment);
        QCOMPARE(countStarting(commands, "*E2P"), writes);
        QCOMPARE(countStarting(commands, "*?E2P"), 2 * writes); // backup and read-back
        QCOMPARE(countStarting(commands, "*E2P1F00"), config ? 1 : 0);
        QCOMPARE(countStarting(commands, "*E2P08") + countStarting(commands, "*E2P09"), points ? 16 : 0);
        QCOMPARE(countStarting(commands, "*?E2P1F00"), config ? 2 : 0);
        QCOMPARE(commands.last(), QByteArray("*RST"));
        QVERIFY2(site.ui.log.contains(summary), qPrintable(site.ui.log.join('\n')));
        QCOMPARE(site.ui.log.contains(QStringLiteral("# Configuration data: OK")), config);
        QCOMPARE(site.ui.log.contains(QStringLiteral("# Text messages data: OK")), messages);

        // The backup holds those blocks only.
        FileLines lines;
        QVERIFY(ReadProFile(site.wb.LastSendResult().backupPath, lines).ok);
        TProfile backup(&lines);
        backup.LoadFromList();
        QCOMPARE(backup.HasConfig(), config);
        QCOMPARE(backup.HasPoints(), points);
        QCOMPARE(backup.HasMessages(), messages);
        // The options stay as they were for the next Send.
        QVERIFY(site.wb.GetSendOptions().only.IsAll());
    }

    void compare_withEquipmentAndFile()
    {
        Site site;
        QVERIFY(prepare(site));
        site.wb.GetProfile().SetPointName(0, "ASTRA");
        Workbench::EquipmentComparison c = site.wb.CompareWithEquipment();
        QVERIFY(c.read);
        QCOMPARE(c.differences.size(), 1);
        QCOMPARE(c.differences[0].a, QStringLiteral("\"ASTRA   \""));
        QCOMPARE(c.differences[0].b, QStringLiteral("\"TPOINT01\""));
        QCOMPARE(countStarting(site.equipment->Commands(), "*E2P"), 0);
        QVERIFY(site.wb.Modified());

        const QString path = site.dir.filePath(QStringLiteral("other.pro"));
        QVERIFY(site.wb.SaveTo(path));
        site.wb.GetProfile().SetContrastLCD(9);
        QList<ProfileDifference> diff;
        ProfileBlocks blocks;
        QString error;
        QVERIFY(site.wb.CompareWithFile(path, &diff, &blocks, &error));
        QVERIFY(blocks.IsAll());
        QCOMPARE(diff.size(), 1);
        QCOMPARE(diff[0].field, QStringLiteral("Display Contrast"));
        QVERIFY(!site.wb.CompareWithFile(site.dir.filePath(QStringLiteral("missing.pro")), &diff, &blocks, &error));
        QVERIFY(error.contains(QStringLiteral("missing.pro")));
    }
};

QTEST_GUILESS_MAIN(SafeSendTest)
#include "safe_send_test.moc"
