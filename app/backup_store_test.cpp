// SPDX-License-Identifier: GPL-3.0-or-later
// The backup folder: names, listing newest first, the keeping rule, and the
// text of a backup that holds only some blocks.

#include "app/backup_store.h"
#include "profile/pro_file.h"
#include "profile/tprofile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDateTime Christmas(QDate(2026, 12, 24), QTime(10, 15, 3));

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("# x\r\n") == 5;
}

} // namespace

class BackupStoreTest : public QObject {
    Q_OBJECT

private slots:
    void fileName_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "COM3" << "KESTRALIN+" << 1 << "2026-12-24T10-15-03_COM3_KESTRALIN+.pro";
        QTest::newRow("second in the same second") << "COM12" << "KESTRALIN" << 2 << "2026-12-24T10-15-03_COM12_KESTRALIN_2.pro";
        // A model name is the equipment's reply: nothing in it may make a path.
        QTest::newRow("separators") << "COM1" << "../X/Y\\Z" << 1 << "2026-12-24T10-15-03_COM1_..-X-Y-Z.pro";
        QTest::newRow("dot-dot alone") << "COM1" << ".." << 1 << "2026-12-24T10-15-03_COM1_unknown.pro";
        QTest::newRow("blanks and underscores") << "COM1" << "A B_C" << 1 << "2026-12-24T10-15-03_COM1_A-B-C.pro";
    }
    void fileName()
    {
        QFETCH(QString, port);
        QFETCH(QString, model);
        QFETCH(int, sequence);
        QFETCH(QString, name);
        QCOMPARE(BackupStore::FileNameFor(Christmas, port, model, sequence), name);
        const std::optional<BackupEntry> entry = BackupStore::ParseFileName(name);
        QVERIFY(entry);
        QCOMPARE(entry->time, Christmas);
        QCOMPARE(entry->port, port);
        QCOMPARE(entry->sequence, sequence);
    }

    void otherFiles_areNoBackups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a profile") << "site.pro";
        QTest::newRow("no model") << "2026-12-24T10-15-03_COM3.pro";
        QTest::newRow("other extension") << "2026-12-24T10-15-03_COM3_KESTRALIN.txt";
        QTest::newRow("no such day") << "2026-02-30T10-15-03_COM3_KESTRALIN.pro";
    }
    void otherFiles_areNoBackups()
    {
        QFETCH(QString, name);
        QVERIFY(!BackupStore::ParseFileName(name));
    }

    void save_listsNewestFirst_andNeverOverwrites()
    {
        QTemporaryDir dir;
        BackupStore store(dir.filePath(QStringLiteral("data/backups")));
        TProfile profile(nullptr);
        profile.SetDefaults();
        QString error;
        const QString first = store.Save(profile, ProfileBlocks::All(), "COM3", "KESTRALIN+", Christmas, &error);
        QVERIFY2(!first.isEmpty(), qPrintable(error));
        const QString second = store.Save(profile, ProfileBlocks::All(), "COM3", "KESTRALIN+", Christmas, &error);
        const QString later = store.Save(profile, ProfileBlocks::All(), "COM1", "KESTRALIN", Christmas.addSecs(60), &error);
        QVERIFY(touch(dir.filePath(QStringLiteral("data/backups/notes.pro"))));
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("2026-12-24T10-15-03_COM3_KESTRALIN+.pro"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("2026-12-24T10-15-03_COM3_KESTRALIN+_2.pro"));

        const QList<BackupEntry> list = store.List();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].path, later);
        QCOMPARE(list[0].model, QStringLiteral("KESTRALIN"));
        QCOMPARE(list[1].path, second);
        QCOMPARE(list[2].path, first);

        // A whole backup loads back as the profile it was made from.
        FileLines lines;
        QVERIFY(ReadProFile(first, lines).ok);
        TProfile back(&lines);
        back.LoadFromList();
        QVERIFY(back.HasConfig() && back.HasPoints() && back.HasMessages());
        QCOMPARE(back.Config(), profile.Config());
        QVERIFY(lines.at(1).startsWith(("# " + first + " created at").toUtf8()));
        QCOMPARE(lines.at(5), QByteArray("# Backup of the equipment KESTRALIN+ on COM3 before sending"));
    }

    void save_intoAFolderThatCannotBeMade_failsWithTheReason()
    {
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("file"))));
        BackupStore store(dir.filePath(QStringLiteral("file/backups")));
        TProfile profile(nullptr);
        profile.SetDefaults();
        QString error;
        QVERIFY(store.Save(profile, ProfileBlocks::All(), "COM3", "KESTRALIN", Christmas, &error).isEmpty());
        QVERIFY2(error.contains(QDir::toNativeSeparators(QStringLiteral("file/backups"))), qPrintable(error));
    }

    // Keep the newest 50 of each model, and whatever is younger than 30 days.
    void prune_keepsTheNewest50_andAnyYoungerThan30Days()
    {
        QTemporaryDir dir;
        BackupStore store(dir.path());
        // 70 backups of one model a day apart, the newest today; 60 of another, all old.
        for (int d = 0; d < 70; ++d)
            QVERIFY(touch(dir.filePath(BackupStore::FileNameFor(Christmas.addDays(-d), "COM3", "KESTRALIN+"))));
        for (int d = 0; d < 60; ++d)
            QVERIFY(touch(dir.filePath(BackupStore::FileNameFor(Christmas.addDays(-100 - d), "COM3", "KESTRALIN"))));
        QVERIFY(touch(dir.filePath(QStringLiteral("site.pro"))));

        QCOMPARE(store.Prune("KESTRALIN+", Christmas).size(), 20);
        QCOMPARE(store.List().size(), 50 + 60);
        QCOMPARE(store.List().first().time, Christmas);

        // Only old ones beyond the newest 50: keeps 50.
        QCOMPARE(store.Prune("KESTRALIN", Christmas).size(), 10);
        // A year on, 40 young backups do not let old ones beyond 50 stay.
        for (int d = 0; d < 80; ++d)
            QVERIFY(touch(dir.filePath(BackupStore::FileNameFor(Christmas.addDays(365).addSecs(-d * 3600), "COM9", "KESTRALIN"))));
        QCOMPARE(store.Prune("KESTRALIN", Christmas.addDays(365)).size(), 50);
        int young = 0;
        for (const BackupEntry& e : store.List())
            young += e.model == QLatin1String("KESTRALIN") ? 1 : 0;
        QCOMPARE(young, 80);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("site.pro"))));
    }

    void partialBackup_holdsOnlyTheBlocksRead()
    {
        TProfile profile(nullptr);
        profile.SetDefaults();
        profile.SetMessageText(1, "CO: OURS");
        const FileLines lines = BackupStore::BackupLines(profile, {false, false, true}, "/b/x.pro", "COM3", "KESTRALIN");
        int data = 0;
        for (const QByteArray& line : lines)
            data += line.startsWith("send ") ? 1 : 0;
        QCOMPARE(data, MessageCount);
        QVERIFY(lines.contains("# Holds only messages: restore with kestralin-cli send --only messages"));
        QVERIFY(!lines.contains("# Configuration data:"));
        QVERIFY(!lines.contains("# Detection points data:"));
        QCOMPARE(lines.last(), QByteArray("# End of file /b/x.pro"));

        FileLines copy = lines;
        TProfile back(&copy);
        back.LoadFromList();
        QVERIFY(back.HasMessages() && !back.HasConfig() && !back.HasPoints());
        QCOMPARE(back.GetMessageText(1), QByteArray("CO: OURS"));
    }
};

QTEST_APPLESS_MAIN(BackupStoreTest)
#include "backup_store_test.moc"
