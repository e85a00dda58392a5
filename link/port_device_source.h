// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// One serial device present on this machine.
struct PresentDevice {
    QString path;        // the name the table uses: the stable /dev/serial/by-id name where there is one
    QString systemPath;  // the kernel's device node ("/dev/ttyUSB0"); the same as path when there is no stable name
    QString description; // product, maker and serial number, where the system knows them
    QString ownName = {}; // the COM name the system gave the device (Windows): it takes that name, no other
};

// Where the default port table learns which serial devices are present. The
// system's source enumerates the machine's devices; tests give a scripted list
// of pseudo-terminals that changes while they run.
class PortDeviceSource {
public:
    virtual ~PortDeviceSource() = default;
    // The devices present now, in any order. Called from any thread.
    virtual QList<PresentDevice> PresentDevices() const = 0;
    // Folders whose entries change when a device comes or goes (watched by
    // PortWatcher); none means the source is asked on a timer instead.
    virtual QStringList WatchedFolders() const { return {}; }
    // Whether the system announces arrivals and removals of serial devices
    // itself (Windows: WM_DEVICECHANGE), which PortWatcher then listens for.
    virtual bool NotifiesDeviceChanges() const { return false; }
};

// The serial devices of this machine, with their stable names.
std::shared_ptr<const PortDeviceSource> SystemPortDevices();
