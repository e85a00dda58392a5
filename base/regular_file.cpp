// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/regular_file.h"

#include <QFileInfo>

std::optional<QString> NotRegularFileReason(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is not a regular file");
    return std::nullopt;
}
