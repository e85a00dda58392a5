// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX systems send no device notices to a program: the device folders are
// watched instead (PortWatcher).
#include "link/device_change_notifier.h"

struct DeviceChangeNotifier::Platform {};

DeviceChangeNotifier::DeviceChangeNotifier(QObject* parent)
    : QObject(parent)
{
}

DeviceChangeNotifier::~DeviceChangeNotifier() = default;

bool DeviceChangeNotifier::Active() const
{
    return false;
}
