// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transfer_events.h"

QString PhaseTitle(TransferPhase phase)
{
    switch (phase) {
    case TransferPhase::Detecting: return QStringLiteral("Detecting");
    case TransferPhase::BackingUp: return QStringLiteral("Backing up");
    case TransferPhase::Sending: return QStringLiteral("Sending");
    case TransferPhase::Verifying: return QStringLiteral("Verifying");
    case TransferPhase::Receiving: return QStringLiteral("Receiving");
    case TransferPhase::Reading: return QStringLiteral("Reading");
    }
    return QString();
}

QString PhaseWord(TransferPhase phase)
{
    return PhaseTitle(phase).toLower();
}

QString PhaseUnit(TransferPhase phase)
{
    switch (phase) {
    case TransferPhase::Detecting: return QStringLiteral("port");
    case TransferPhase::Sending: return QStringLiteral("line");
    case TransferPhase::Receiving: return QStringLiteral("read");
    default: return QStringLiteral("record");
    }
}

QString TransferProblem::Where() const
{
    return device.isEmpty() ? port : QStringLiteral("%1 (%2)").arg(port, device);
}

QString TransferProblem::Text() const
{
    return Where() + QLatin1String(": ") + reason;
}
