// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulated_line.h"

#include "link/port_table.h"

EmulatedLine::EmulatedLine(const EmulatorOptions& options, int portIndex)
    : emulator(options)
{
    started = emulator.Start(&error);
    if (!started)
        qWarning("emulator: %s", qPrintable(error));
    const QString spec = PortTable::NameOf(portIndex) + QLatin1Char('=') + emulator.DevicePath();
    const auto table = PortTable::Parse(spec, nullptr);
    PortTable::SetCurrent(table ? *table : PortTable::Empty());
    port.SelectPort(portIndex);
    opened = port.OpenPort();
    port.ConfigurePort();
}

EmulatedLine::~EmulatedLine()
{
    port.ClosePort();
}

QByteArray EmulatedLine::Ask(const QByteArray& command, int limit)
{
    QByteArray buffer = command;
    if (!port.Query(buffer, limit))
        return QByteArray("<failed>");
    return buffer;
}
