// SPDX-License-Identifier: GPL-3.0-or-later
// Windows opens a COM port for one program only; no lock files are needed.
#include "link/serial_lock_file.h"

QString SerialLockFile::Folder()
{
    return QString();
}

QString SerialLockFile::PathFor(const QString&)
{
    return QString();
}

qint64 SerialLockFile::OwnerOf(const QString&)
{
    return 0;
}

SerialLockFile::Result SerialLockFile::Acquire(const QString&, qint64* owner, QString* detail)
{
    *owner = 0;
    *detail = QStringLiteral("no lock folder on this system");
    return Result::NotWritable;
}

void SerialLockFile::Release()
{
    m_path.clear();
}
