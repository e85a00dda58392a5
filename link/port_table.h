// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/port_device_source.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// COM1..COM16 as the equipment's documentation names them, mapped to the
// devices of this machine. The table in force is process-wide: set at
// start-up (environment, --ports, --demo) and read by every port object.
// An explicit table never changes; the default one follows the devices as
// they come and go (Refresh), each device keeping its name while it stays.
struct PortEntry {
    QString name;         // "COM1".."COM16"
    QString device;       // device path ("/dev/ttyUSB0"), empty when absent
    QString description;  // USB description where the system has one
    QString systemDevice; // the kernel's node behind a stable name (default table only)
    // One number per stay of a device under this name (default table only; 0
    // otherwise): a device that went and came back, or another device that
    // took the freed name, has a different one.
    std::uint64_t presence = 0;
};

// A device that took a name or let it go when the table was brought up to date.
struct PortChange {
    enum class Kind { Connected, Disconnected };
    Kind kind = Kind::Connected;
    QString name;        // "COM2"
    QString device;      // the device path the name stands (or stood) for
    QString description;
    QString LogLine() const; // "COM2: /dev/serial/by-id/usb-...: connected"
};

inline constexpr int PortSlots = 16;

// One line of `kestralin-cli ports`: the COM name, a TAB and the device ("-"
// for a name without one); then
// a TAB and the description where there is one; then, for a stable name, a
// TAB and the node behind it (after an empty description if need be).
QString PortListingLine(const PortEntry& entry);

class PortTable {
public:
    static constexpr const char* EnvironmentVariable = "KESTRALIN_PORTS";

    // A table where no name has a device.
    static PortTable Empty();
    // Parses "COM1=/dev/ttyUSB0,COM3=/dev/pts/7"; unlisted names are absent.
    // A malformed value gives nullopt and a message naming the fault.
    static std::optional<PortTable> Parse(const QString& spec, QString* error);
    // The serial devices present: USB and ACM adapters first, then built-in
    // ports. On POSIX it follows the devices (SystemPortDevices).
    static PortTable SystemDefault();
    // The devices of `source` in the default order, following them from now on.
    static PortTable Following(std::shared_ptr<const PortDeviceSource> source);
    // KESTRALIN_PORTS when set (error when malformed), else SystemDefault().
    static std::optional<PortTable> FromEnvironment(QString* error);

    static const PortTable& Current();
    static void SetCurrent(const PortTable& table);
    // Brings the table in force up to date with the devices present, when it
    // follows them: a device that stays keeps its name, one that went away
    // frees it, a new one takes the lowest free name in the default order.
    // Returns what changed (nothing for an explicit table). Any thread.
    static QList<PortChange> Refresh();

    // Whether this table follows the devices present (the default table).
    bool FollowsDevices() const { return m_source != nullptr; }
    std::shared_ptr<const PortDeviceSource> Source() const { return m_source; }
    // This table brought up to date with `present` (see Refresh); an explicit
    // table comes back unchanged.
    PortTable Updated(const QList<PresentDevice>& present, QList<PortChange>* changes) const;

    static QString NameOf(int index); // 0 -> "COM1"
    static int IndexOf(const QString& name); // "COM1" (either case) -> 0; -1 for anything else
    QString DevicePath(int index) const;       // empty when the name is absent
    QString DevicePath(const QString& name) const;
    QList<PortEntry> Entries() const;          // present ports only, in COM order
    QString Description(int index) const;      // USB description, empty when none
    PortEntry Entry(int index) const;          // the slot as it stands (name only outside COM1..COM16)
    QString ToSpec() const;                    // "COM1=/dev/ttyUSB0,COM3=/dev/pts/7"

private:
    QList<PortEntry> m_entries; // PortSlots slots, index = COM number - 1
    std::shared_ptr<const PortDeviceSource> m_source; // set: the table follows the devices
};
