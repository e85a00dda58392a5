// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <optional>

// A file's version block as a version-resource reader hands it over: the
// first entry of its translation table (language in the low 16 bits, code
// page in the high 16 bits, as stored) and its strings by their full path,
// e.g. "\StringFileInfo\040904e4\ProductName".
struct VersionBlock {
    std::optional<quint32> translation;
    QHash<QString, QString> strings;
};
