// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/version_block.h"

#include <QString>

#include <optional>

// Where version blocks come from: the platform's version resources, or the
// build's own metadata where the platform has none.
class VersionResourceProvider {
public:
    virtual ~VersionResourceProvider() = default;
    // The version block of the named file; nullopt when it has none.
    virtual std::optional<VersionBlock> Load(const QString& fileName) const = 0;
};
