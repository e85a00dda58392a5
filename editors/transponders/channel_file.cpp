// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/transponders/channel_file.h"

#include "base/file_name.h"
#include "base/regular_file.h"
#include "editors/transponders/dvbv5_text.h"

#include <QFile>
#include <QFileInfo>

ChannelFileBytes ReadChannelFileBytes(const QString& path)
{
    ChannelFileBytes out;
    const QString shown = ShownFileName(path);
    const FileNameAccess access(path);
    if (access.Path().isEmpty()) {
        out.error = QStringLiteral("%1: %2").arg(shown, access.Error().isEmpty() ? QStringLiteral("No such file or directory")
                                                                                 : access.Error());
        return out;
    }
    const QFileInfo info(access.Path());
    if (!info.exists()) {
        out.error = QStringLiteral("%1: No such file or directory").arg(shown);
        return out;
    }
    if (info.isDir()) {
        out.error = QStringLiteral("%1: it is a folder, not a channel file").arg(shown);
        return out;
    }
    if (const auto reason = NotRegularFileReason(access.Path())) {
        out.error = QStringLiteral("%1: %2").arg(shown, *reason);
        return out;
    }
    QFile file(access.Path());
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return out;
    }
    out.bytes = file.read(Dvbv5Text::MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        out.error = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return out;
    }
    if (out.bytes.size() > Dvbv5Text::MaxFileBytes) {
        out.error = QStringLiteral("%1: larger than %2 MiB, not a channel file").arg(shown).arg(Dvbv5Text::MaxFileBytes >> 20);
        out.bytes.clear();
        return out;
    }
    out.fsPath = access.Path();
    return out;
}

ChannelFileResult ReadChannelFileBuiltIn(const QString& path)
{
    const ChannelFileBytes file = ReadChannelFileBytes(path);
    if (!file.error.isEmpty())
        return ChannelFileResult{false, file.error, QString(), {}};
    return Dvbv5Text::Read(file.bytes, ShownFileName(path));
}

ChannelFileResult ReadChannelFile(const QString& path)
{
    const ChannelFileBytes file = ReadChannelFileBytes(path);
    const QString shown = ShownFileName(path);
    if (!file.error.isEmpty())
        return ChannelFileResult{false, file.error, QString(), {}};
    if (std::optional<ChannelFileResult> byLibrary = ReadChannelFileWithLibrary(file, shown))
        return *byLibrary;
    if (Dvbv5Text::LooksLikeDvbv5(file.bytes))
        return Dvbv5Text::Read(file.bytes, shown);
    if (!ChannelFilesByLibrary())
        return ChannelFileResult{false,
                                 QStringLiteral("%1: not a DVBv5 channel file (this build reads the DVBv5 format only; "
                                                "the legacy scan and zap formats need libdvbv5)")
                                     .arg(shown),
                                 QString(), {}};
    return ChannelFileResult{false,
                             QStringLiteral("%1: not a channel file that %2 reads (DVBv5, channel or zap format)")
                                 .arg(shown, ChannelFileLibraryName()),
                             QString(), {}};
}

QString ChannelFileReaderName()
{
    return ChannelFilesByLibrary() ? ChannelFileLibraryName() : QStringLiteral("the built-in DVBv5 reader");
}
