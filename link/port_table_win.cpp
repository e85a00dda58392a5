// SPDX-License-Identifier: GPL-3.0-or-later
// The default port table on Windows: every COM port present under its own
// COM name (port_device_source_win.cpp), COM10 and up through the "\\.\COM"
// prefix, followed as adapters come and go.

#include "link/port_table.h"

PortTable PortTable::SystemDefault()
{
    return Following(SystemPortDevices());
}
