// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The equipment's remote keys, as the monitor's Detect, Ident and Adjust
// buttons press them.
enum class RemoteKey { Detect, Ident, Adjust };

// "*KF0", "*KF1", "*KF2".
QByteArray RemoteKeyCommand(RemoteKey key);
