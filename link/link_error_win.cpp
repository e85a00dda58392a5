// SPDX-License-Identifier: GPL-3.0-or-later
// Windows error codes as link errors.

#include "link/link_error.h"

#include <windows.h>

LinkError MapSystemError(SystemErrorCode code, bool opening)
{
    switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return LinkError::Missing;
    case ERROR_ACCESS_DENIED:
        // A COM port that another program holds answers "access denied".
        return opening ? LinkError::Busy : LinkError::PermissionDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return LinkError::Busy;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
        return opening ? LinkError::Missing : LinkError::Gone;
    case ERROR_NOT_READY:
        // A line whose other end went away mid-run (Wine reports a hung-up
        // pseudo-terminal so; a removed adapter's driver may too).
        return opening ? LinkError::Io : LinkError::Gone;
    case ERROR_SEM_TIMEOUT:
        return LinkError::Timeout;
    default:
        return LinkError::Io;
    }
}

QString SystemErrorText(SystemErrorCode code)
{
    const DWORD err = static_cast<DWORD>(code);
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, err, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, static_cast<int>(n)).trimmed()
                        : QStringLiteral("system error %1").arg(err);
    if (text)
        ::LocalFree(text);
    return message;
}

SystemErrorCode SystemCodeFor(LinkError error)
{
    switch (error) {
    case LinkError::Missing:
        return ERROR_FILE_NOT_FOUND;
    case LinkError::Busy:
        return ERROR_ACCESS_DENIED;
    case LinkError::Gone:
        return ERROR_DEVICE_NOT_CONNECTED;
    default:
        return 0;
    }
}

// Windows grants a COM port to every user; there are no owner and mode to name.
DeviceAccess DescribeDeviceAccess(const QString&)
{
    return DeviceAccess();
}
