// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_error.h"

QString LinkErrorReason(LinkError error, const QString& detail)
{
    const auto withDetail = [&detail](const QString& reason) {
        return detail.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, detail);
    };
    switch (error) {
    case LinkError::None:
        return QStringLiteral("no error");
    case LinkError::NotMapped:
        return QStringLiteral("not available: no device is mapped to this name in the port table");
    case LinkError::Missing:
        return QStringLiteral("not available: the device does not exist");
    case LinkError::PermissionDenied:
        // The detail is the advice, made from the device's owner, group and mode.
        return detail.isEmpty() ? QStringLiteral("permission denied")
                                : QStringLiteral("permission denied: %1").arg(detail);
    case LinkError::Busy:
        return withDetail(QStringLiteral("not available: the device is busy"));
    case LinkError::Gone:
        return withDetail(QStringLiteral("the device has gone: unplugged or closed"));
    case LinkError::Timeout:
        return detail.isEmpty() ? QStringLiteral("no answer from the equipment") : detail;
    case LinkError::Io:
        return withDetail(QStringLiteral("input/output error"));
    case LinkError::NotSerial:
        return QStringLiteral("not available: not a serial device");
    case LinkError::Rejected:
        return QStringLiteral("the equipment rejected the command (NAK)");
    case LinkError::Malformed:
        return detail.isEmpty() ? QStringLiteral("the reply was not what was asked for") : detail;
    }
    return QStringLiteral("unknown error");
}

QString PermissionAdvice(const DeviceAccess& access)
{
    if (access.owner.isEmpty())
        return QString();
    const QString who = QStringLiteral("the device belongs to %1:%2 with mode %3")
                            .arg(access.owner, access.group)
                            .arg(access.mode & 0777, 3, 8, QLatin1Char('0'));
    const bool groupGrants = (access.mode & 060) == 060;
    const bool othersGrant = (access.mode & 006) == 006;
    if (groupGrants && !access.sessionInGroup && !access.userIsOwner) {
        if (access.userInGroup)
            return QStringLiteral("%1; your user is in the '%2' group, but this session started before it "
                                  "was added: log out and in again")
                .arg(who, access.group);
        return QStringLiteral("%1; add your user to the '%2' group (sudo usermod -aG %2 $USER) and log in again")
            .arg(who, access.group);
    }
    if (othersGrant || (access.userIsOwner && (access.mode & 0600) == 0600)
        || (access.sessionInGroup && groupGrants))
        // The bits allow it: something else (an access list, a security module) refuses.
        return QStringLiteral("%1, which should allow you; a security policy of this system refuses it").arg(who);
    if (access.userIsOwner)
        return QStringLiteral("%1; you own it: give yourself read and write access (chmod u+rw)").arg(who);
    return QStringLiteral("%1, which only %2 may open; ask the administrator to give you access "
                          "(for example with a udev rule)")
        .arg(who, access.owner);
}
