#include "link/port_table.h"

#include <QRegularExpression>
#include <QtGlobal>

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

const PortTable* Install(const PortTable& table)
{
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    g_tables.push_back(std::make_unique<const PortTable>(table));
    const PortTable* installed = g_tables.back().get();
    g_current.store(installed, std::memory_order_release);
    return installed;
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

PortTable PortTable::Empty()
{
    PortTable table;
    for (int i = 0; i < PortSlots; ++i)
        table.m_entries.append(PortEntry {NameOf(i), QString(), QString()});
    return table;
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
