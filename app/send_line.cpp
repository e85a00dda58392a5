// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/send_line.h"

#include "profile/pro_line.h"

// Send splits each line exactly as a load reads it, so what goes out is what
// the file holds.
SendLine ClassifySendLine(const QByteArray& line)
{
    const ProLine split = ProLine::Split(line);
    SendLine result;
    switch (split.kind) {
    case ProLine::Kind::Data:
        result.kind = SendLine::Kind::Command;
        result.command = split.word;
        break;
    case ProLine::Kind::Incomplete:
        result.kind = SendLine::Kind::Incomplete;
        break;
    case ProLine::Kind::Nothing:
    case ProLine::Kind::OtherCommand:
        break;
    }
    return result;
}
