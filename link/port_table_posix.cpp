// SPDX-License-Identifier: GPL-3.0-or-later
// The default port table on POSIX systems: the serial devices present (see
// port_device_source_posix.cpp), in the default order, followed as they come
// and go.

#include "link/port_table.h"

PortTable PortTable::SystemDefault()
{
    return Following(SystemPortDevices());
}
