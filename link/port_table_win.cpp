// SPDX-License-Identifier: GPL-3.0-or-later
// The default port table on Windows: every COM name is its own device,
// COM10 and up through the "\\.\COM" prefix; descriptions come from the
// system's port list.

#include "link/port_table.h"

#include <QSerialPortInfo>

PortTable PortTable::SystemDefault()
{
    PortTable table = Empty();
    for (int i = 0; i < PortSlots; ++i) {
        const int number = i + 1;
        table.m_entries[i].device = number > 9 ? QStringLiteral("\\\\.\\COM%1").arg(number) : NameOf(i);
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const int index = IndexOf(info.portName());
        if (index >= 0)
            table.m_entries[index].description = info.description();
    }
    return table;
}
