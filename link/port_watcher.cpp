// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/port_watcher.h"

#include <QDir>
#include <QFileInfo>

PortWatcher::PortWatcher(std::shared_ptr<const PortDeviceSource> source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    m_poll.setInterval(PollIntervalMs);
    connect(&m_settle, &QTimer::timeout, this, &PortWatcher::DevicesChanged);
    connect(&m_poll, &QTimer::timeout, this, &PortWatcher::DevicesChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &PortWatcher::FolderChanged);
    if (m_source && m_source->NotifiesDeviceChanges()) {
        m_notifier = new DeviceChangeNotifier(this);
        connect(m_notifier, &DeviceChangeNotifier::DevicesChanged, this, [this] { m_settle.start(); });
    }
    WatchFolders();
}

bool PortWatcher::Watching() const
{
    return !m_watcher.directories().isEmpty() || (m_notifier && m_notifier->Active());
}

void PortWatcher::FolderChanged()
{
    WatchFolders();
    m_settle.start(); // restarted by every event of the same plug
}

void PortWatcher::WatchFolders()
{
    const QStringList folders = m_source ? m_source->WatchedFolders() : QStringList();
    const QStringList watched = m_watcher.directories();
    for (const QString& folder : folders) {
        const QString path = QDir::cleanPath(folder);
        if (!watched.contains(path) && QFileInfo(path).isDir())
            m_watcher.addPath(path);
    }
    if (Watching())
        m_poll.stop();
    else if (!m_poll.isActive())
        m_poll.start();
}
