// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/file_dialogs.h"

#include "base/settings.h"

#include <QDir>
#include <QFileInfo>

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

namespace {

const Settings::Text& FolderKey(FileKind kind)
{
    switch (kind) {
    case FileKind::Profile: return Settings::LastProfileFolder;
    case FileKind::Trace: return Settings::LastTraceFolder;
    case FileKind::Received: return Settings::LastReceiveFolder;
    case FileKind::Text: return Settings::LastTextFolder;
    case FileKind::Channel: return Settings::LastChannelFolder;
    }
    return Settings::LastTextFolder;
}

} // namespace

QString StartFolder(FileKind kind, const QString& documentPath)
{
    if (!documentPath.isEmpty()) {
        const QFileInfo document(documentPath);
        if (document.isAbsolute() && document.absoluteDir().exists())
            return document.absolutePath();
    }
    const QString last = Settings::Value(FolderKey(kind));
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QDir::currentPath();
}

void RememberFolder(FileKind kind, const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const QString folder = kind == FileKind::Received || info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    Settings::SetValue(FolderKey(kind), folder);
}
