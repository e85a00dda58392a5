// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/version_resource_provider.h"

#include <QString>

#include <optional>

// Reads the product name, version and copyright of one file's version block.
class TVersionInfo {
public:
    explicit TVersionInfo(const QString& fileName, const VersionResourceProvider& provider);
    virtual ~TVersionInfo();

    bool ProductName(QString* text) const;
    bool ProductVersion(QString* text) const;
    bool LegalCopyright(QString* text) const;

    // The language and code page, language in the high 16 bits; 0 without a block.
    quint32 Translation() const { return m_translation; }

private:
    bool Lookup(const char* key, QString* text) const;

    std::optional<VersionBlock> m_block;
    quint32 m_translation = 0;
};
