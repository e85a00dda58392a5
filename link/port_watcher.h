// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/device_change_notifier.h"
#include "link/port_device_source.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <memory>

// Tells when serial devices may have come or gone, so the default port table
// can be brought up to date while the program runs. It watches the folders
// the device source names (on Linux /dev and /dev/serial/by-id, which the
// kernel and udev change as an adapter is plugged in or pulled out) and
// gathers the events of one plug into one signal. Where the system announces
// device changes itself (Windows' WM_DEVICECHANGE) it listens to that instead.
// Where neither works, a timer asks every few seconds.
class PortWatcher : public QObject {
    Q_OBJECT
public:
    // udev makes the stable name a moment after the device node appears.
    static constexpr int SettleMs = 700;
    static constexpr int PollIntervalMs = 3000;

    explicit PortWatcher(std::shared_ptr<const PortDeviceSource> source, QObject* parent = nullptr);

    // True while at least one folder is watched or the system's notices
    // arrive; false: the timer asks.
    bool Watching() const;
    void SetPollInterval(int ms) { m_poll.setInterval(ms); }

signals:
    // The devices present may have changed: bring the table up to date.
    void DevicesChanged();

private:
    void FolderChanged();
    // Adds the named folders that exist (one that was removed, or did not
    // exist yet, is added when it appears) and picks watching or polling.
    void WatchFolders();

    std::shared_ptr<const PortDeviceSource> m_source;
    QFileSystemWatcher m_watcher;
    DeviceChangeNotifier* m_notifier = nullptr; // where the source's system sends notices
    QTimer m_settle;
    QTimer m_poll;
};
