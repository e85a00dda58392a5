// SPDX-License-Identifier: GPL-3.0-or-later
// The serial devices of a Windows machine: the system's port list. A COM name
// is the device's own name there, so it is already stable.

#include "link/port_device_source.h"

#include <QSerialPortInfo>

namespace {

class SystemSource final : public PortDeviceSource {
public:
    QList<PresentDevice> PresentDevices() const override
    {
        QList<PresentDevice> devices;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            devices.append(PresentDevice {info.portName(), info.portName(), info.description()});
        return devices;
    }
};

} // namespace

std::shared_ptr<const PortDeviceSource> SystemPortDevices()
{
    static const std::shared_ptr<const PortDeviceSource> source = std::make_shared<SystemSource>();
    return source;
}
