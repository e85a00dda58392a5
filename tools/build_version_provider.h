// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/version_resource_provider.h"

// The version block this build was configured with, answering for the
// program's own file name (the application title); other names have none.
class BuildVersionProvider : public VersionResourceProvider {
public:
    std::optional<VersionBlock> Load(const QString& fileName) const override;

    static const BuildVersionProvider& Instance();
    // US English, Windows Latin-1: the usual first translation.
    static constexpr quint32 Translation = 0x04E40409;
};
