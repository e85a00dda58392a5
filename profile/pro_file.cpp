#include "profile/pro_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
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
    const QFileInfo info(path);
    if (info.isDir())
        return failure(readFailure(), path, QStringLiteral("it is a folder, not a profile file"));
    if (info.exists() && !info.isFile()) {
        // Devices and pipes could block or never end.
        return failure(readFailure(), path, QStringLiteral("it is not a regular file"));
    }
    if (info.exists() && info.size() > MaxProFileSize)
        return failure(readFailure(), path, sizeLimitText());

    QFile file(path);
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

ProFileResult WriteProFile(const QString& path, const FileLines& lines)
{
    const QFileInfo info(path);
    if (info.isDir())
        return failure(saveFailure(), path, QStringLiteral("it is a folder"));
    // Such a link does not exist as a file, and the new text would be
    // renamed over the link itself.
    if (IsLinkLoop(path))
        return failure(saveFailure(), path, LinkLoopReason());
    // A device or a pipe would be replaced by a plain file (the new text is
    // renamed over it): /dev/null or a terminal given as the target must stay
    // what it is. A link to a profile file is written through (isFile follows it).
    if (info.exists() && !info.isFile())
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

    // The old file is replaced only once the whole new text is on disk.
    // Unbuffered: a buffered QSaveFile can lose the error of its last flush
    // (a full disk) and then commit a cut file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(saveFailure(), path, file.errorString());
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return failure(saveFailure(), path, reason);
        }
        written += n;
    }
    if (!file.commit())
        return failure(saveFailure(), path, file.errorString());
    return ProFileResult{true, QString()};
}
