#pragma once

#include "profile/file_lines.h"

#include <QString>

// Reading and writing .pro files as bytes. A line ends at CR, LF or CR LF; a
// zero byte ends the readable text. Writing puts CR LF after every line and
// replaces the file only when the whole text was written.
inline constexpr qint64 MaxProFileSize = 1024 * 1024;

struct ProFileResult {
    bool ok = false;
    QString error; // names the path and the reason when !ok
};

ProFileResult ReadProFile(const QString& path, FileLines& lines);
ProFileResult WriteProFile(const QString& path, const FileLines& lines);
