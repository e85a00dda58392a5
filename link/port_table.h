#pragma once

#include <QList>
#include <QString>

#include <optional>

// COM1..COM16 as the equipment's documentation names them, mapped to the
// devices of this machine. The table in force is process-wide: set once at
// start-up (environment, --ports, --demo) and read by every port object.
struct PortEntry {
    QString name;        // "COM1".."COM16"
    QString device;      // device path ("/dev/ttyUSB0"), empty when absent
    QString description; // USB description where the system has one
};

inline constexpr int PortSlots = 16;

class PortTable {
public:
    static constexpr const char* EnvironmentVariable = "KESTRALIN_PORTS";

    // A table where no name has a device.
    static PortTable Empty();
    // Parses "COM1=/dev/ttyUSB0,COM3=/dev/pts/7"; unlisted names are absent.
    // A malformed value gives nullopt and a message naming the fault.
    static std::optional<PortTable> Parse(const QString& spec, QString* error);
    // The serial devices present: USB and ACM adapters first, then built-in ports.
    static PortTable SystemDefault();
    // KESTRALIN_PORTS when set (error when malformed), else SystemDefault().
    static std::optional<PortTable> FromEnvironment(QString* error);

    static const PortTable& Current();
    static void SetCurrent(const PortTable& table);

    static QString NameOf(int index); // 0 -> "COM1"
    static int IndexOf(const QString& name); // "COM1" (either case) -> 0; -1 for anything else
    QString DevicePath(int index) const;       // empty when the name is absent
    QString DevicePath(const QString& name) const;
    QList<PortEntry> Entries() const;          // present ports only, in COM order
    QString Description(int index) const;      // USB description, empty when none
    QString ToSpec() const;                    // "COM1=/dev/ttyUSB0,COM3=/dev/pts/7"

private:
    QList<PortEntry> m_entries; // PortSlots slots, index = COM number - 1
};
