// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/file_dialogs.h"

#include <QFileDialog>
#include <QMimeDatabase>

namespace {

QMimeType typeByName(const QFileInfo& info)
{
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

} // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    const QMimeType mime = typeByName(info);
    const QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    return themed.isNull() ? icon(File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return QStringLiteral("Drive");
    if (info.isDir())
        return QStringLiteral("Folder");
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("Link");
    if (!info.isFile())
        return QStringLiteral("Special file");
    return typeByName(info).comment();
}

void SetUpFileDialog(QFileDialog& dialog)
{
    static NameOnlyIconProvider provider;
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    dialog.setIconProvider(&provider);
}
