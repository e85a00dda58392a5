// SPDX-License-Identifier: GPL-3.0-or-later
// The serial devices of a POSIX machine: the system's port list, each device
// under its stable name in /dev/serial/by-id where udev made one (that name
// carries the adapter's maker, product and serial number, so it stays the same
// whichever USB socket or plugging order the adapter gets).

#include "link/port_device_source.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

namespace {

constexpr const char* StableNamesFolder = "/dev/serial/by-id";

QString DescriptionOf(const QSerialPortInfo& info)
{
    QStringList parts;
    if (!info.description().isEmpty())
        parts.append(info.description());
    if (!info.manufacturer().isEmpty() && info.manufacturer() != info.description())
        parts.append(info.manufacturer());
    if (!info.serialNumber().isEmpty())
        parts.append(QStringLiteral("serial %1").arg(info.serialNumber()));
    return parts.join(QStringLiteral(", "));
}

// Device node -> its stable name (the first in name order when there are several).
QHash<QString, QString> StableNames()
{
    QHash<QString, QString> names;
    const QDir folder {QString::fromLatin1(StableNamesFolder)};
    const QFileInfoList links = folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink())
            continue;
        const QString node = link.canonicalFilePath();
        if (!node.isEmpty() && !names.contains(node))
            names.insert(node, link.absoluteFilePath());
    }
    return names;
}

class SystemSource final : public PortDeviceSource {
public:
    QList<PresentDevice> PresentDevices() const override
    {
        const QHash<QString, QString> stable = StableNames();
        QList<PresentDevice> devices;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            const QString node = info.systemLocation();
            devices.append(PresentDevice {stable.value(node, node), node, DescriptionOf(info)});
        }
        return devices;
    }

    QStringList WatchedFolders() const override
    {
        // /dev itself changes when a device node comes or goes; the stable
        // names are made a moment later, in folders that exist only while
        // such a device is plugged in.
        return {QStringLiteral("/dev"), QStringLiteral("/dev/serial"), QLatin1String(StableNamesFolder)};
    }
};

} // namespace

std::shared_ptr<const PortDeviceSource> SystemPortDevices()
{
    static const std::shared_ptr<const PortDeviceSource> source = std::make_shared<SystemSource>();
    return source;
}
