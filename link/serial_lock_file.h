// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The lock file through which serial programs on this system tell each other
// that a line is in use: the UUCP convention minicom, cu and the lockdev
// library follow, "/var/lock/LCK..ttyUSB0" ("LCK..pts_3" for /dev/pts/3)
// holding the owner's process number in ten characters and a line end.
// A lock whose process has gone (the holder crashed) is taken over.
class SerialLockFile {
public:
    // Replaces the lock folder (tests, systems with another folder).
    static constexpr const char* FolderVariable = "KESTRALIN_LOCK_DIR";
    static constexpr const char* DefaultFolder = "/var/lock";

    enum class Result {
        Taken,        // the lock file is ours until Release
        HeldByOther,  // a running process holds it: the line is busy
        NotWritable,  // the folder takes no file; nobody else holds a lock either
    };

    SerialLockFile() = default;
    ~SerialLockFile() { Release(); }
    SerialLockFile(const SerialLockFile&) = delete;
    SerialLockFile& operator=(const SerialLockFile&) = delete;

    static QString Folder();
    // The lock file's name for a device: the path below /dev with '/' as '_'.
    static QString PathFor(const QString& devicePath);
    // The process a lock file names, 0 when none can be read.
    static qint64 OwnerOf(const QString& lockPath);

    // *owner receives the holder's process number for HeldByOther;
    // *detail the system's reason for NotWritable.
    Result Acquire(const QString& devicePath, qint64* owner, QString* detail);
    // Removes the lock file if it is still ours.
    void Release();
    QString Path() const { return m_path; }

private:
    QString m_path;
};
