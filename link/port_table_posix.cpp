// The default port table on POSIX systems: the serial devices present, USB
// and ACM adapters first (that is where a field installer's cable is), then
// the built-in ports, each group in the order of its device numbers.

#include "link/port_table.h"

#include <QCollator>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

int GroupOf(const QString& name)
{
    if (name.startsWith(QLatin1String("ttyUSB")))
        return 0;
    if (name.startsWith(QLatin1String("ttyACM")))
        return 1;
    return 2;
}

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

} // namespace

PortTable PortTable::SystemDefault()
{
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    QCollator natural;
    natural.setNumericMode(true);
    std::stable_sort(ports.begin(), ports.end(), [&natural](const QSerialPortInfo& a, const QSerialPortInfo& b) {
        const int ga = GroupOf(a.portName());
        const int gb = GroupOf(b.portName());
        if (ga != gb)
            return ga < gb;
        return natural.compare(a.portName(), b.portName()) < 0;
    });
    PortTable table = Empty();
    for (int i = 0; i < ports.size() && i < PortSlots; ++i) {
        table.m_entries[i].device = ports.at(i).systemLocation();
        table.m_entries[i].description = DescriptionOf(ports.at(i));
    }
    return table;
}
