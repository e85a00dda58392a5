// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/port_watcher.h"
#include "link/scripted_port_devices.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

// The watcher against a folder of its own, as /dev and /dev/serial/by-id
// change when an adapter is plugged in.
class PortWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void oneSignalPerPlug()
    {
        QTemporaryDir dev;
        auto source = std::make_shared<ScriptedPortDevices>();
        source->SetWatchedFolders({dev.path()});
        PortWatcher watcher(source);
        QVERIFY(watcher.Watching());
        QSignalSpy changed(&watcher, &PortWatcher::DevicesChanged);

        // One adapter: its node and a link or two come at once.
        Touch(dev.filePath(QStringLiteral("ttyUSB0")));
        Touch(dev.filePath(QStringLiteral("ttyUSB0.link")));
        QVERIFY(changed.wait(10000));
        QTest::qWait(3 * PortWatcher::SettleMs);
        QCOMPARE(changed.count(), 1);

        QVERIFY(QFile::remove(dev.filePath(QStringLiteral("ttyUSB0"))));
        QVERIFY(changed.wait(10000));
    }

    // /dev/serial/by-id exists only while a USB serial device is plugged in.
    void folderThatComesLater()
    {
#ifdef _WIN32
        QSKIP("POSIX only: device folders (/dev/serial/by-id) that come and go with the adapters; "
              "Windows tells of ports by WM_DEVICECHANGE and keeps a watched folder from being removed");
#endif
        QTemporaryDir dev;
        const QString byId = dev.filePath(QStringLiteral("serial/by-id"));
        auto source = std::make_shared<ScriptedPortDevices>();
        source->SetWatchedFolders({dev.path(), dev.filePath(QStringLiteral("serial")), byId});
        PortWatcher watcher(source);
        QSignalSpy changed(&watcher, &PortWatcher::DevicesChanged);

        QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
        QVERIFY(changed.wait(10000));
        changed.clear();
        // Only the new folder changes now.
        Touch(byId + QStringLiteral("/usb-Maker_X-if00-port0"));
        QVERIFY(changed.wait(10000));

        // Gone with the last adapter, and back with the next one.
        QVERIFY(QDir(dev.filePath(QStringLiteral("serial"))).removeRecursively());
        QVERIFY(changed.wait(10000));
        QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
        QVERIFY(changed.wait(10000));
        changed.clear();
        Touch(byId + QStringLiteral("/usb-Maker_Y-if00-port0"));
        QVERIFY(changed.wait(10000));
    }

    void timerWhereNothingCanBeWatched()
    {
        auto source = std::make_shared<ScriptedPortDevices>();
        source->SetWatchedFolders({QStringLiteral("/nonexistent/kestralin/dev")});
        PortWatcher watcher(source);
        QVERIFY(!watcher.Watching());
        watcher.SetPollInterval(20);
        QSignalSpy changed(&watcher, &PortWatcher::DevicesChanged);
        QVERIFY(changed.wait(10000));
    }
};

QTEST_GUILESS_MAIN(PortWatcherTest)
#include "port_watcher_test.moc"
