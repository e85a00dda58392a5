// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/port_table.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The table in force. Tables once current stay alive until exit, so a
// reference from Current() stays valid while another thread sets a new one.
std::mutex g_tablesMutex;
std::vector<std::unique_ptr<const PortTable>> g_tables;
std::atomic<const PortTable*> g_current {nullptr};

// Numbers the stays of devices in default tables (0 is "none").
std::atomic<std::uint64_t> g_lastPresence {0};

// Call with g_tablesMutex held.
const PortTable* InstallLocked(const PortTable& table)
{
    g_tables.push_back(std::make_unique<const PortTable>(table));
    const PortTable* installed = g_tables.back().get();
    g_current.store(installed, std::memory_order_release);
    return installed;
}

const PortTable* Install(const PortTable& table)
{
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    return InstallLocked(table);
}

// The default order: USB adapters, then ACM adapters (that is where a field
// installer's cable is), then the built-in ports; in each group by name, in
// numeric order. Stable names sort before bare device nodes, so a set of
// adapters takes the same COM names whatever order they were plugged in.
int GroupOf(const PresentDevice& device)
{
    const QString node = device.systemPath.mid(device.systemPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (node.startsWith(QLatin1String("ttyUSB")))
        return 0;
    if (node.startsWith(QLatin1String("ttyACM")))
        return 1;
    return 2;
}

// Runs of digits compare by their value ("ttyUSB2" before "ttyUSB10"),
// whatever the locale's collation offers.
bool NaturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare the values by their digits, leading zeros aside.
            QStringView da = QStringView(a).mid(i, ei - i);
            QStringView db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da.front() == QLatin1Char('0'))
                da = da.mid(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0'))
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;
}

void SortInDefaultOrder(QList<PresentDevice>& devices)
{
    std::stable_sort(devices.begin(), devices.end(), [](const PresentDevice& a, const PresentDevice& b) {
        const int ga = GroupOf(a);
        const int gb = GroupOf(b);
        if (ga != gb)
            return ga < gb;
        return NaturalLess(a.path, b.path);
    });
}

// Whether a present device is the one an entry stands for. An entry made
// before udev had made the stable name (it holds the bare node) is the device
// now on that node under its stable name.
bool SameDevice(const PortEntry& entry, const PresentDevice& device)
{
    if (entry.device == device.path)
        return true;
    return entry.device == entry.systemDevice && entry.systemDevice == device.systemPath;
}

bool SameMapping(const QList<PortEntry>& a, const QList<PortEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].device != b[i].device || a[i].description != b[i].description
            || a[i].systemDevice != b[i].systemDevice || a[i].presence != b[i].presence)
            return false;
    }
    return true;
}

// "COM1".."COM16", either case, no leading zero: the index 0..15, else -1.
int IndexOfName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^COM([1-9][0-9]?)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return -1;
    const int number = m.captured(1).toInt();
    return number >= 1 && number <= PortSlots ? number - 1 : -1;
}

} // namespace

QString PortChange::LogLine() const
{
    return QStringLiteral("%1: %2: %3")
        .arg(name, device, kind == Kind::Connected ? QLatin1String("connected") : QLatin1String("disconnected"));
}

QString PortListingLine(const PortEntry& entry)
{
    QStringList columns {entry.name, entry.device.isEmpty() ? QStringLiteral("-") : entry.device};
    const bool node = !entry.systemDevice.isEmpty() && entry.systemDevice != entry.device;
    if (!entry.description.isEmpty() || node)
        columns << entry.description;
    if (node)
        columns << entry.systemDevice;
    return columns.join(QLatin1Char('\t'));
}

PortTable PortTable::Empty()
{
    PortTable table;
    for (int i = 0; i < PortSlots; ++i) {
        PortEntry entry;
        entry.name = NameOf(i);
        table.m_entries.append(entry);
    }
    return table;
}

PortTable PortTable::Following(std::shared_ptr<const PortDeviceSource> source)
{
    PortTable table = Empty();
    if (!source)
        return table;
    table.m_source = std::move(source);
    return table.Updated(table.m_source->PresentDevices(), nullptr);
}

PortTable PortTable::Updated(const QList<PresentDevice>& present, QList<PortChange>* changes) const
{
    if (!m_source)
        return *this;
    PortTable next = m_entries.size() == PortSlots ? *this : Empty();
    next.m_source = m_source;

    QList<PresentDevice> arrived;
    for (const PresentDevice& device : present) {
        if (device.path.isEmpty())
            continue;
        const bool listed = std::any_of(arrived.cbegin(), arrived.cend(),
                                        [&device](const PresentDevice& d) { return d.path == device.path; });
        if (!listed)
            arrived.append(device);
    }

    // Devices that stay keep their names; the others free theirs.
    for (PortEntry& entry : next.m_entries) {
        if (entry.device.isEmpty())
            continue;
        const auto kept = std::find_if(arrived.begin(), arrived.end(),
                                       [&entry](const PresentDevice& d) { return SameDevice(entry, d); });
        if (kept != arrived.end()) {
            entry.device = kept->path;
            entry.systemDevice = kept->systemPath;
            entry.description = kept->description;
            arrived.erase(kept);
            continue;
        }
        if (changes)
            changes->append(PortChange {PortChange::Kind::Disconnected, entry.name, entry.device, entry.description});
        PortEntry freed;
        freed.name = entry.name;
        entry = freed;
    }

    // New devices take the lowest free names, in the default order; beyond
    // COM16 a device waits until a name is free. A device the system named
    // itself (a Windows COM port) takes its own name, or none beyond COM16.
    SortInDefaultOrder(arrived);
    std::stable_partition(arrived.begin(), arrived.end(), [](const PresentDevice& d) { return !d.ownName.isEmpty(); });
    int slot = 0;
    for (const PresentDevice& device : arrived) {
        int at = -1;
        if (!device.ownName.isEmpty()) {
            at = IndexOfName(device.ownName);
            if (at < 0 || !next.m_entries[at].device.isEmpty())
                continue;
        } else {
            while (slot < PortSlots && !next.m_entries[slot].device.isEmpty())
                ++slot;
            if (slot == PortSlots)
                continue;
            at = slot;
        }
        PortEntry& entry = next.m_entries[at];
        entry.device = device.path;
        entry.systemDevice = device.systemPath;
        entry.description = device.description;
        entry.presence = ++g_lastPresence;
        if (changes)
            changes->append(PortChange {PortChange::Kind::Connected, entry.name, entry.device, entry.description});
    }
    return next;
}

std::optional<PortTable> PortTable::Parse(const QString& spec, QString* error)
{
    PortTable table = Empty();
    const auto fail = [error](const QString& message) -> std::optional<PortTable> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (spec.trimmed().isEmpty())
        return table;
    const QStringList items = spec.split(QLatin1Char(','));
    for (int n = 0; n < items.size(); ++n) {
        const QString item = items.at(n).trimmed();
        if (item.isEmpty())
            return fail(QStringLiteral("entry %1 is empty (write NAME=DEVICE, separated by commas, "
                                       "such as COM1=/dev/ttyUSB0)").arg(n + 1));
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            return fail(QStringLiteral("'%1' has no '=' (write NAME=DEVICE, such as COM1=/dev/ttyUSB0)").arg(item));
        const QString name = item.left(eq).trimmed();
        const QString device = item.mid(eq + 1).trimmed();
        const int index = IndexOfName(name);
        if (index < 0)
            return fail(QStringLiteral("'%1' is not a port name (the names are COM1 to COM16)").arg(name));
        if (device.isEmpty())
            return fail(QStringLiteral("%1 has no device path").arg(NameOf(index)));
        if (!table.m_entries[index].device.isEmpty())
            return fail(QStringLiteral("%1 is listed twice").arg(NameOf(index)));
        table.m_entries[index].device = device;
    }
    // One device under two names would be worked twice at once by a fleet
    // (or once, with a word for neither name): the table says so instead.
    for (int a = 0; a < PortSlots; ++a) {
        const QString& first = table.m_entries[a].device;
        if (first.isEmpty())
            continue;
        const QString firstNode = QFileInfo(first).canonicalFilePath();
        for (int b = a + 1; b < PortSlots; ++b) {
            const QString& second = table.m_entries[b].device;
            if (second.isEmpty())
                continue;
            const QString secondNode = QFileInfo(second).canonicalFilePath();
            if (second == first || (!firstNode.isEmpty() && firstNode == secondNode))
                return fail(first == second
                                ? QStringLiteral("%1 and %2 both name %3 (one device, one name)")
                                      .arg(NameOf(a), NameOf(b), first)
                                : QStringLiteral("%1 (%2) and %3 (%4) are the same device %5 (one device, one name)")
                                      .arg(NameOf(a), first, NameOf(b), second, firstNode));
        }
    }
    return table;
}

std::optional<PortTable> PortTable::FromEnvironment(QString* error)
{
    if (!qEnvironmentVariableIsSet(EnvironmentVariable))
        return SystemDefault();
    QString why;
    std::optional<PortTable> table = Parse(qEnvironmentVariable(EnvironmentVariable), &why);
    if (!table && error)
        *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(EnvironmentVariable), why);
    return table;
}

const PortTable& PortTable::Current()
{
    if (const PortTable* current = g_current.load(std::memory_order_acquire))
        return *current;
    // Nobody set a table: take the environment's, or none at all when it is
    // malformed, so a typing error never reaches a device it did not name.
    static std::once_flag once;
    std::call_once(once, [] {
        if (g_current.load(std::memory_order_acquire))
            return;
        QString error;
        std::optional<PortTable> table = FromEnvironment(&error);
        if (!table)
            qWarning("%s", qPrintable(error));
        Install(table ? *table : Empty());
    });
    return *g_current.load(std::memory_order_acquire);
}

void PortTable::SetCurrent(const PortTable& table)
{
    Install(table);
}

QList<PortChange> PortTable::Refresh()
{
    Current(); // a table is in force from here on
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    const PortTable* current = g_current.load(std::memory_order_acquire);
    if (!current->m_source)
        return {};
    QList<PortChange> changes;
    const PortTable next = current->Updated(current->m_source->PresentDevices(), &changes);
    if (!SameMapping(next.m_entries, current->m_entries))
        InstallLocked(next);
    return changes;
}

QString PortTable::NameOf(int index)
{
    return QStringLiteral("COM%1").arg(index + 1);
}

int PortTable::IndexOf(const QString& name)
{
    return IndexOfName(name.trimmed());
}

QString PortTable::DevicePath(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return QString();
    return m_entries.at(index).device;
}

QString PortTable::DevicePath(const QString& name) const
{
    return DevicePath(IndexOf(name));
}

QString PortTable::Description(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return QString();
    return m_entries.at(index).description;
}

PortEntry PortTable::Entry(int index) const
{
    if (index < 0 || index >= m_entries.size()) {
        PortEntry none;
        if (index >= 0 && index < PortSlots)
            none.name = NameOf(index);
        return none;
    }
    return m_entries.at(index);
}

QList<PortEntry> PortTable::Entries() const
{
    QList<PortEntry> present;
    for (const PortEntry& e : m_entries) {
        if (!e.device.isEmpty())
            present.append(e);
    }
    return present;
}

QString PortTable::ToSpec() const
{
    QStringList items;
    for (const PortEntry& e : Entries())
        items.append(e.name + QLatin1Char('=') + e.device);
    return items.join(QLatin1Char(','));
}
