// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/transponders/transponder.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Channel files (transponder tables) as the Linux DVB tools write them.
// Where the build has libdvbv5, it reads them: the DVBv5 format and the older
// channel (dtv-scan-tables' dvb-legacy) and zap formats. Without it (a Windows
// build) the built-in reader takes the DVBv5 format. A DVBv5 file that
// libdvbv5 refuses (a code rate it does not know, say) is read by the
// built-in reader too, which names the line at fault when it fails as well.
ChannelFileResult ReadChannelFile(const QString& path);
// The DVBv5 format by the built-in reader alone, whatever the build has.
ChannelFileResult ReadChannelFileBuiltIn(const QString& path);

// Whether this build reads channel files through libdvbv5.
bool ChannelFilesByLibrary();
// "libdvbv5 1.22.1" or "the built-in DVBv5 reader".
QString ChannelFileReaderName();

// A channel file's bytes, with the checks every reader needs (a regular
// file, at most Dvbv5Text::MaxFileBytes); the error names the file.
struct ChannelFileBytes {
    QByteArray bytes;
    QString error;
    QString fsPath; // where the file system finds it (FileNameAccess)
};
ChannelFileBytes ReadChannelFileBytes(const QString& path);

// What the library reads, or nullopt when the build has no library or the
// library did not read the file. Implemented once per build variant.
std::optional<ChannelFileResult> ReadChannelFileWithLibrary(const ChannelFileBytes& file, const QString& shown);
QString ChannelFileLibraryName();
