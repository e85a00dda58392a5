// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one way this program saves a file: whole or not at all. The new bytes
// go into a new file beside the old one, unbuffered (a buffered write can
// lose the error of its last flush, a full disk, and then commit a cut
// file), and replace the old file only once they are all on disk; a replaced
// file keeps its permissions. A folder, a device or a named pipe is refused,
// since renaming a file over it would replace it (/dev/null or a terminal
// given as the target must stay what it is); a link to a regular file is
// written through. The name is taken exactly as given, also when it is not
// UTF-8 (base/file_name.h).
//
// Returns the reason (without the path) when nothing was written.
std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes);

// A symbolic link that never leads to a file name (it points to itself, or
// round in a loop): nothing can be read or written through it, and a save
// must not replace the link with a file.
bool IsLinkLoop(const QString& path);
QString LinkLoopReason();
