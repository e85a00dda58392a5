// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/build_version_provider.h"

#include "base/program_info.h"
#include "tools/build_version.h"

std::optional<VersionBlock> BuildVersionProvider::Load(const QString& fileName) const
{
    if (fileName.compare(QLatin1String(ApplicationTitle), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    VersionBlock block;
    block.translation = Translation;
    const QString base = QStringLiteral("\\StringFileInfo\\040904e4\\");
    block.strings.insert(base + QStringLiteral("ProductName"), QStringLiteral(KESTRALIN_BUILD_PRODUCT_NAME));
    block.strings.insert(base + QStringLiteral("ProductVersion"), QStringLiteral(KESTRALIN_BUILD_PRODUCT_VERSION));
    block.strings.insert(base + QStringLiteral("LegalCopyright"), QStringLiteral(KESTRALIN_BUILD_COPYRIGHT));
    return block;
}

const BuildVersionProvider& BuildVersionProvider::Instance()
{
    static const BuildVersionProvider provider;
    return provider;
}
