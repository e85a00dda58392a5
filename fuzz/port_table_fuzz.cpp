// SPDX-License-Identifier: GPL-3.0-or-later
// The port table text (KESTRALIN_PORTS, --ports) on any bytes, taken as the
// local 8-bit text the environment gives.
//
// Checked: a table that parses maps only COM1..COM16, each to a non-empty
// path without surrounding blanks, and only names its text lists; its
// written form parses back to the same table; a text that does not parse
// says why.

#include "fuzz_check.h"

#include "link/port_table.h"

#include <QRegularExpression>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<PortTable> table = PortTable::Parse(text, &error);
    if (!table) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }

    static const QRegularExpression comName(QStringLiteral("^COM([1-9]|1[0-6])$"));
    const QList<PortEntry> entries = table->Entries();
    FUZZ_CHECK(entries.size() <= PortSlots);
    FUZZ_CHECK(entries.size() <= text.count(QLatin1Char('=')));
    int previous = -1;
    for (const PortEntry& e : entries) {
        FUZZ_CHECK(comName.match(e.name).hasMatch());
        const int index = PortTable::IndexOf(e.name);
        FUZZ_CHECK(index > previous && index < PortSlots);
        previous = index;
        FUZZ_CHECK(!e.device.isEmpty() && e.device == e.device.trimmed());
        FUZZ_CHECK(table->DevicePath(index) == e.device && table->DevicePath(e.name) == e.device);
        FUZZ_CHECK(text.contains(e.device));
    }
    for (int i = 0; i < PortSlots; ++i) {
        if (table->DevicePath(i).isEmpty())
            continue;
        bool listed = false;
        for (const PortEntry& e : entries)
            listed = listed || e.name == PortTable::NameOf(i);
        FUZZ_CHECK(listed);
    }
    FUZZ_CHECK(table->DevicePath(-1).isEmpty() && table->DevicePath(PortSlots).isEmpty());

    QString again;
    const std::optional<PortTable> reparsed = PortTable::Parse(table->ToSpec(), &again);
    FUZZ_CHECK(reparsed.has_value());
    FUZZ_CHECK(reparsed->ToSpec() == table->ToSpec());
    for (int i = 0; i < PortSlots; ++i)
        FUZZ_CHECK(reparsed->DevicePath(i) == table->DevicePath(i));
    return 0;
}
