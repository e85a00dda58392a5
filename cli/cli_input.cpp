// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_input.h"

#include "cli/cli_command.h"

#include <QFile>

ProFileResult ReadProfileArgument(const QString& file, FileLines& lines)
{
    if (file != QLatin1String(StandardInputName))
        return ReadProFile(file, lines);
    ProFileResult result;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read standard input: %1").arg(in.errorString());
        return result;
    }
    // One byte more than a profile may have tells a larger input from one of the limit.
    QByteArray bytes;
    while (bytes.size() <= MaxProFileSize) {
        const QByteArray chunk = in.read(MaxProFileSize + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > MaxProFileSize) {
        result.error = QStringLiteral("standard input holds more than %1 bytes; it is not a profile").arg(MaxProFileSize);
        return result;
    }
    lines = SplitProText(bytes);
    result.ok = true;
    return result;
}

QString ShownProfileArgument(const QString& file)
{
    return file == QLatin1String(StandardInputName) ? QStringLiteral("standard input") : CliCall::Shown(file);
}
