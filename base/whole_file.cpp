// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/whole_file.h"

#include "base/file_name.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#if defined(Q_OS_LINUX)
#include <sys/stat.h>
#include <unistd.h>
#endif

bool IsLinkLoop(const QString& path)
{
    // As deep as the system follows links itself.
    constexpr int MaxLinkDepth = 40;
    QFileInfo info(path);
    for (int depth = 0; depth < MaxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink();
}

QString LinkLoopReason()
{
    return QStringLiteral("too many levels of symbolic links (the link points to itself or round in a loop)");
}

namespace {

// Writes all of bytes; the reason when that fails.
std::optional<QString> writeAll(QFileDevice& file, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return file.errorString();
        written += n;
    }
    return std::nullopt;
}

#if defined(Q_OS_LINUX)
// A last name part that is not UTF-8: QSaveFile cannot make that name, so the
// bytes go into a new file of a UTF-8 name beside it, which then is renamed
// into place, with the same guarantee: the old file stays until the new bytes
// are completely on disk.
std::optional<QString> writeByRename(const FileNameAccess& access, const QByteArray& bytes)
{
    QTemporaryFile file(access.FolderPath() + QStringLiteral("/.kestralin-XXXXXX.new"));
    if (!file.open())
        return file.errorString();
    if (const std::optional<QString> reason = writeAll(file, bytes))
        return reason;
    if (!file.flush() || ::fsync(file.handle()) != 0)
        return file.errorString();
    // As QSaveFile: a replaced file keeps its permissions; a new one gets the usual ones.
    struct stat old {};
    mode_t mode = 0;
    if (!access.Path().isEmpty() && ::stat(QFile::encodeName(access.Path()).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(file.handle(), mode);
    QString reason;
    if (!access.RenameInto(QFileInfo(file.fileName()).fileName(), &reason))
        return reason;
    file.setAutoRemove(false);
    return std::nullopt;
}
#endif

} // namespace

std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const FileNameAccess access(path);
    if (access.Path().isEmpty() && !access.NeedsRename())
        return access.Error();
    const QFileInfo info(access.Path());
    if (!access.Path().isEmpty() && info.isDir())
        return QStringLiteral("it is a folder");
    // Such a link does not exist as a file, and the new bytes would be
    // renamed over the link itself.
    if (IsLinkLoop(path))
        return LinkLoopReason();
    if (!access.Path().isEmpty() && info.exists() && !info.isFile())
        return QStringLiteral("it is not a regular file");
#if defined(Q_OS_LINUX)
    if (access.NeedsRename())
        return writeByRename(access, bytes);
#endif
    QSaveFile file(access.Path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (const std::optional<QString> reason = writeAll(file, bytes)) {
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
