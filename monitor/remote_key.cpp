// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/remote_key.h"

QByteArray RemoteKeyCommand(RemoteKey key)
{
    switch (key) {
    case RemoteKey::Detect: return QByteArrayLiteral("*KF0");
    case RemoteKey::Ident: return QByteArrayLiteral("*KF1");
    case RemoteKey::Adjust: return QByteArrayLiteral("*KF2");
    }
    return QByteArray();
}
