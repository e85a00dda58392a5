// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/scripted_port_devices.h"

#include "link/port_table.h"

QList<PresentDevice> ScriptedPortDevices::PresentDevices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices;
}

QStringList ScriptedPortDevices::WatchedFolders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folders;
}

void ScriptedPortDevices::Plug(const QString& path, const QString& description, const QString& systemPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.append(PresentDevice {path, systemPath.isEmpty() ? path : systemPath, description});
}

void ScriptedPortDevices::Pull(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.removeIf([&path](const PresentDevice& d) { return d.path == path; });
}

void ScriptedPortDevices::Set(const QList<PresentDevice>& devices)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices = devices;
}

void ScriptedPortDevices::SetWatchedFolders(const QStringList& folders)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folders = folders;
}

void FollowScriptedDevices(const std::shared_ptr<ScriptedPortDevices>& devices)
{
    PortTable::SetCurrent(PortTable::Following(devices));
}
