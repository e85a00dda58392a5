// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bottom of the equipment link: what can go wrong on a serial line, in
// one typed form, and the one place where the system's error codes become
// those types. The serial device, the port and the terminal all use it.

#include <QString>

// What went wrong in the last platform call.
// Malformed: the equipment answered, but not with what was asked for (the
// detail says how); Timeout: no answer, or not within its time.
enum class LinkError { None, NotMapped, Missing, PermissionDenied, Busy, Gone, Timeout, Io, NotSerial, Rejected, Malformed };

// errno on POSIX, GetLastError() on Windows.
using SystemErrorCode = long;

// The system's code as a link error; `opening` tells a failed open (a device
// node without hardware is missing) from a failure once open (it has gone).
LinkError MapSystemError(SystemErrorCode code, bool opening);
// The system's own words for a code.
QString SystemErrorText(SystemErrorCode code);
// The code this system's serial devices give for a failure, for a line with
// no system below it (the in-process line) to report as they do: Missing
// (ENOENT; ERROR_FILE_NOT_FOUND), Busy (EBUSY; ERROR_ACCESS_DENIED, a COM port
// another program holds), Gone (EIO, a hung-up line; ERROR_DEVICE_NOT_CONNECTED);
// 0 for the others. MapSystemError maps each back.
SystemErrorCode SystemCodeFor(LinkError error);

// The reason in words, with the detail the device recorded:
// "not available: the device is busy (locked by another program (process 42))".
QString LinkErrorReason(LinkError error, const QString& detail);

// Who may open a device, for the advice after "permission denied".
struct DeviceAccess {
    QString owner;             // user name (or number) owning the device
    QString group;             // its group
    unsigned mode = 0;         // permission bits, 0777 mask
    bool userIsOwner = false;  // the user of this process owns it
    bool sessionInGroup = false; // this process has the group
    bool userInGroup = false;  // the user's account lists the group (a new login has it)
};

// "the device belongs to root:dialout with mode 660; add your user to ..."
// The group is advised only when its bits grant read and write and the user
// is not in it; a session that lacks a group the account has needs a new login.
QString PermissionAdvice(const DeviceAccess& access);
// The access of a device on this machine; empty owner when it cannot be read.
DeviceAccess DescribeDeviceAccess(const QString& devicePath);
