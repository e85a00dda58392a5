// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/pro_file.h"

#include "base/file_name.h"
#include "base/regular_file.h"
#include "base/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>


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

ProFileResult WriteProFile(const QString& path, const FileLines& lines)
{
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
    if (const std::optional<QString> reason = WriteWholeFile(path, bytes))
        return failure(saveFailure(), path, *reason);
    return ProFileResult{true, QString()};
}
