// SPDX-License-Identifier: GPL-3.0-or-later
// The settings: each key's default, values kept, and the file that holds
// the access code readable by its owner only.

#include "base/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

QString settingsFile()
{
    return Settings::Open()->fileName();
}

int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(settingsFile());
    }

    void defaults()
    {
        QCOMPARE(Settings::Value(Settings::AccessCode), QStringLiteral("*58203"));
        QCOMPARE(Settings::Value(Settings::FastDetection), false);
        QCOMPARE(Settings::Value(Settings::LastPort), QString());
        QCOMPARE(Settings::Value(Settings::VerifyAfterSending), true);
        QCOMPARE(Settings::Value(Settings::BackupBeforeSending), true);
        QVERIFY(Settings::Value(Settings::MainWindowGeometry).isEmpty());
    }

    void valuesAreKept()
    {
        QVERIFY(Settings::SetValue(Settings::AccessCode, QStringLiteral("*11111")));
        QVERIFY(Settings::SetValue(Settings::BackupBeforeSending, false));
        QVERIFY(Settings::SetValue(Settings::MainWindowGeometry, QByteArray("\x01\x02", 2)));
        QCOMPARE(Settings::Value(Settings::AccessCode), QStringLiteral("*11111"));
        QCOMPARE(Settings::Value(Settings::BackupBeforeSending), false);
        QCOMPARE(Settings::Value(Settings::MainWindowGeometry), QByteArray("\x01\x02", 2));
        Settings::Remove(Settings::AccessCode.key);
        QCOMPARE(Settings::Value(Settings::AccessCode), QStringLiteral("*58203"));
    }

    // The file holds the access code: nobody but its owner reads it.
    void fileIsTheOwnersOnly()
    {
#ifdef _WIN32
        QSKIP("POSIX only: mode bits (chmod); Windows keeps access in ACLs");
#endif
        const QString file = settingsFile();
        QVERIFY(QFile::remove(file)); // made anew by the next value
        QVERIFY(Settings::SetValue(Settings::AccessCode, QStringLiteral("*22222")));
        QCOMPARE(modeOf(settingsFile()), 0600);
        // Written again (the store replaces the file): still the owner's only.
        QVERIFY(Settings::SetValue(Settings::LastPort, QStringLiteral("COM3")));
        QCOMPARE(modeOf(settingsFile()), 0600);
    }

    void readableFileIsMended()
    {
#ifdef _WIN32
        QSKIP("POSIX only: mode bits (chmod); Windows keeps access in ACLs");
#endif
        QVERIFY(Settings::SetValue(Settings::AccessCode, QStringLiteral("*33333")));
        QVERIFY(::chmod(QFile::encodeName(settingsFile()).constData(), 0644) == 0);
        QCOMPARE(Settings::Value(Settings::AccessCode), QStringLiteral("*33333"));
        QCOMPARE(modeOf(settingsFile()), 0600);
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"
