// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tversioninfo.h"

TVersionInfo::TVersionInfo(const QString& fileName, const VersionResourceProvider& provider)
{
    std::optional<VersionBlock> block = provider.Load(fileName);
    if (!block || !block->translation)
        return;
    // Stored with the language in the low half; the string paths want it first.
    const quint32 entry = *block->translation;
    m_translation = (entry << 16) | (entry >> 16);
    m_block = std::move(block);
}

TVersionInfo::~TVersionInfo() = default;

bool TVersionInfo::Lookup(const char* key, QString* text) const
{
    if (!m_block)
        return false;
    const QString path = QStringLiteral("\\StringFileInfo\\%1\\%2")
                             .arg(m_translation, 8, 16, QLatin1Char('0'))
                             .arg(QLatin1String(key));
    const auto it = m_block->strings.constFind(path);
    if (it == m_block->strings.constEnd())
        return false;
    *text = it.value();
    return true;
}

bool TVersionInfo::ProductName(QString* text) const
{
    return Lookup("ProductName", text);
}

bool TVersionInfo::ProductVersion(QString* text) const
{
    return Lookup("ProductVersion", text);
}

bool TVersionInfo::LegalCopyright(QString* text) const
{
    return Lookup("LegalCopyright", text);
}
