// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/pro_file.h"

#include "profile/file_name.h"
#include "profile/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <optional>

#if defined(Q_OS_LINUX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString shownPath(const QString& path)
{
    return ShownFileName(QDir::toNativeSeparators(path));
}

ProFileResult failure(const QString& what, const QString& path, const QString& reason)
{
    return ProFileResult{false, QStringLiteral("%1 \"%2\": %3").arg(what, shownPath(path), reason)};
}

QString readFailure()
{
    return QStringLiteral("Unable to read");
}

QString saveFailure()
{
    return QStringLiteral("Unable to save");
}

QString sizeLimitText()
{
    return QStringLiteral("the file is larger than %1 MiB, the limit for a profile file; it is not a profile")
        .arg(MaxProFileSize / (1024 * 1024));
}

} // namespace

FileLines SplitProText(const QByteArray& bytes)
{
    FileLines lines;
    qsizetype end = bytes.indexOf('\0');
    if (end < 0)
        end = bytes.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.append(bytes.mid(start, i - start));
            if (c == '\r' && i + 1 < end && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < end)
        lines.append(bytes.mid(start, end - start));
    return lines;
}

ProFileResult ReadProFile(const QString& path, FileLines& lines)
{
    // The name exactly as given, also when it is not UTF-8.
    const FileNameAccess access(path);
    if (access.Path().isEmpty())
        return failure(readFailure(), path,
                       access.Error().isEmpty() ? QStringLiteral("No such file or directory") : access.Error());
    const QFileInfo info(access.Path());
    if (info.isDir())
        return failure(readFailure(), path, QStringLiteral("it is a folder, not a profile file"));
    if (const auto reason = NotRegularFileReason(access.Path()))
        return failure(readFailure(), path, *reason);
    if (info.exists() && info.size() > MaxProFileSize)
        return failure(readFailure(), path, sizeLimitText());

    QFile file(access.Path());
    if (!file.open(QIODevice::ReadOnly))
        return failure(readFailure(), path, file.errorString());
    // The size may have changed since it was looked at: never read more than
    // the limit and one byte.
    const QByteArray bytes = file.read(MaxProFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(readFailure(), path, file.errorString());
    if (bytes.size() > MaxProFileSize)
        return failure(readFailure(), path, sizeLimitText());
    lines = SplitProText(bytes);
    return ProFileResult{true, QString()};
}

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
// text goes into a new file of a UTF-8 name beside it, which then is renamed
// into place, with the same guarantee: the old file stays until the new text
// is completely on disk.
ProFileResult writeByRename(const QString& path, const FileNameAccess& access, const QByteArray& bytes)
{
    QTemporaryFile file(access.FolderPath() + QStringLiteral("/.kestralin-XXXXXX.pro"));
    if (!file.open())
        return failure(saveFailure(), path, file.errorString());
    if (const std::optional<QString> reason = writeAll(file, bytes))
        return failure(saveFailure(), path, *reason);
    if (!file.flush() || ::fsync(file.handle()) != 0)
        return failure(saveFailure(), path, file.errorString());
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
        return failure(saveFailure(), path, reason);
    file.setAutoRemove(false);
    return ProFileResult{true, QString()};
}
#endif

} // namespace

ProFileResult WriteProFile(const QString& path, const FileLines& lines)
{
    // The name exactly as given, also when it is not UTF-8.
    const FileNameAccess access(path);
    if (access.Path().isEmpty() && !access.NeedsRename())
        return failure(saveFailure(), path, access.Error());
    const QFileInfo info(access.Path());
    if (!access.Path().isEmpty() && info.isDir())
        return failure(saveFailure(), path, QStringLiteral("it is a folder"));
    // Such a link does not exist as a file, and the new text would be
    // renamed over the link itself.
    if (IsLinkLoop(path))
        return failure(saveFailure(), path, LinkLoopReason());
    // A device or a pipe would be replaced by a plain file (the new text is
    // renamed over it): /dev/null or a terminal given as the target must stay
    // what it is. A link to a profile file is written through (isFile follows it).
    if (!access.Path().isEmpty() && info.exists() && !info.isFile())
        return failure(saveFailure(), path, QStringLiteral("it is not a regular file"));

    QByteArray bytes;
    qsizetype total = 0;
    for (const QByteArray& line : lines)
        total += line.size() + 2;
    bytes.reserve(total);
    for (const QByteArray& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
#if defined(Q_OS_LINUX)
    if (access.NeedsRename())
        return writeByRename(path, access, bytes);
#endif

    // The old file is replaced only once the whole new text is on disk.
    // Unbuffered: a buffered QSaveFile can lose the error of its last flush
    // (a full disk) and then commit a cut file.
    QSaveFile file(access.Path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(saveFailure(), path, file.errorString());
    if (const std::optional<QString> reason = writeAll(file, bytes)) {
        file.cancelWriting();
        return failure(saveFailure(), path, *reason);
    }
    if (!file.commit())
        return failure(saveFailure(), path, file.errorString());
    return ProFileResult{true, QString()};
}
