// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/whole_file.h" // IsLinkLoop, LinkLoopReason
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

// The lines of a .pro file's bytes, as ReadProFile splits them: a line ends at
// CR, LF or CR LF (the line ends are dropped), a zero byte ends the text, and
// a last line without a line end still counts.
FileLines SplitProText(const QByteArray& bytes);
ProFileResult WriteProFile(const QString& path, const FileLines& lines);

