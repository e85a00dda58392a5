// SPDX-License-Identifier: GPL-3.0-or-later
// Builds without libdvbv5 (Windows): the built-in DVBv5 reader does the work.
#include "editors/transponders/channel_file.h"

bool ChannelFilesByLibrary()
{
    return false;
}

QString ChannelFileLibraryName()
{
    return QStringLiteral("libdvbv5");
}

std::optional<ChannelFileResult> ReadChannelFileWithLibrary(const ChannelFileBytes&, const QString&)
{
    return std::nullopt;
}
