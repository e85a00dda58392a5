// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/port_device_source.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <mutex>

// A device source for tests: the devices present are whatever the test says
// (pseudo-terminals of emulated meters, or made-up paths), changed while the
// program runs as a user plugs and pulls adapters.
class ScriptedPortDevices final : public PortDeviceSource {
public:
    QList<PresentDevice> PresentDevices() const override;
    QStringList WatchedFolders() const override;

    // Plugs a device in (its path is its own node unless systemPath is given).
    void Plug(const QString& path, const QString& description = QString(), const QString& systemPath = QString());
    void Pull(const QString& path);
    void Set(const QList<PresentDevice>& devices);
    void SetWatchedFolders(const QStringList& folders);

private:
    mutable std::mutex m_mutex;
    QList<PresentDevice> m_devices;
    QStringList m_folders;
};

// A default table that follows `devices`, made the table in force.
void FollowScriptedDevices(const std::shared_ptr<ScriptedPortDevices>& devices);
