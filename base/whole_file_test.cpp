// SPDX-License-Identifier: GPL-3.0-or-later
// Saves replace a file whole or not at all, and never replace what is not a
// regular file.

#include "base/whole_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

class WholeFileTest : public QObject {
    Q_OBJECT

private slots:
    void writesAndReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        QVERIFY(!WriteWholeFile(path, "first"));
        QVERIFY(!WriteWholeFile(path, "second, longer"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second, longer"));
        // Nothing is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void keepsPermissions()
    {
#ifdef _WIN32
        QSKIP("POSIX only: mode bits (chmod); Windows keeps access in ACLs");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secret"));
        QVERIFY(!WriteWholeFile(path, "one"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QVERIFY(!WriteWholeFile(path, "two"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
#endif
    }

    void refusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("device") << "/dev/null" << "it is not a regular file";
        QTest::newRow("pipe") << "pipe" << "it is not a regular file";
        QTest::newRow("folder") << "folder" << "it is a folder";
        QTest::newRow("link loop") << "loop" << LinkLoopReason();
    }

    void refusesWhatIsNotAFile()
    {
#ifdef _WIN32
        QSKIP("POSIX only: Windows has no FIFOs (named pipes there are not files in a folder)");
#else
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("loop")), dir.filePath(QStringLiteral("loop"))));
        const QString path = target.startsWith(QLatin1Char('/')) ? target : dir.filePath(target);
        const std::optional<QString> refused = WriteWholeFile(path, "x");
        QVERIFY(refused);
        QCOMPARE(*refused, reason);
        QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        QVERIFY(!QFileInfo(path).isFile());
#endif
    }

    void missingFolderSaysWhy()
    {
        QTemporaryDir dir;
        const std::optional<QString> refused = WriteWholeFile(dir.filePath(QStringLiteral("no/such.txt")), "x");
        QVERIFY(refused && !refused->isEmpty());
    }
};

QTEST_GUILESS_MAIN(WholeFileTest)
#include "whole_file_test.moc"
