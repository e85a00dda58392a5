// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serial_lock_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ProcessRuns(qint64 pid)
{
    // EPERM: it runs under another user.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Writes our process number into a file of our own in the folder, so that
// the lock appears whole or not at all (link() never replaces a file).
bool WriteTemporary(const QByteArray& tempPath, int* err)
{
    const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
    const bool ok = ::write(fd, text, static_cast<size_t>(n)) == n;
    *err = ok ? 0 : errno;
    ::close(fd);
    // Readable by every user, whatever the umask: others must see the owner.
    ::chmod(tempPath.constData(), 0644);
    if (!ok)
        ::unlink(tempPath.constData());
    return ok;
}

} // namespace

QString SerialLockFile::Folder()
{
    const QByteArray folder = qgetenv(FolderVariable);
    return folder.isEmpty() ? QString::fromLatin1(DefaultFolder) : QFile::decodeName(folder);
}

QString SerialLockFile::PathFor(const QString& requestedPath)
{
    // A stable name (/dev/serial/by-id/...) is a link: the lock is the node's,
    // the one minicom takes for /dev/ttyUSB0.
    const QString node = QFileInfo(requestedPath).canonicalFilePath();
    const QString devicePath = node.isEmpty() ? requestedPath : node;
    QString name = devicePath.startsWith(QStringLiteral("/dev/")) ? devicePath.mid(5)
                                                                  : QFileInfo(devicePath).fileName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return Folder() + QStringLiteral("/LCK..") + name;
}

qint64 SerialLockFile::OwnerOf(const QString& lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.read(64);
    // Old UUCP programs wrote the number as four binary bytes. Those bytes
    // can start with digits ("68\0\0" is process 14390), so a four-byte lock
    // is text only when every byte is a digit or blank.
    const bool textual = std::all_of(text.cbegin(), text.cend(), [](char c) {
        return (c >= '0' && c <= '9') || c == ' ' || c == '\n' || c == '\t';
    });
    if (text.size() == 4 && !textual) {
        qint32 pid = 0;
        std::memcpy(&pid, text.constData(), 4);
        return pid;
    }
    return text.simplified().split(' ').value(0).toLongLong();
}

SerialLockFile::Result SerialLockFile::Acquire(const QString& devicePath, qint64* owner, QString* detail)
{
    Release();
    *owner = 0;
    const QString path = PathFor(devicePath);
    const QByteArray nativePath = Native(path);
    // One temporary name per call: several lines may be opened at once.
    static std::atomic<unsigned> calls {0};
    const QByteArray tempPath = Native(Folder() + QStringLiteral("/LTMP.%1.%2").arg(::getpid()).arg(++calls));
    // A later round follows the removal of a stale lock.
    for (int round = 0; round < 3; ++round) {
        int err = 0;
        if (!WriteTemporary(tempPath, &err)) {
            // The folder takes no file of ours; a lock someone else could write still counts.
            const qint64 holder = OwnerOf(path);
            if (ProcessRuns(holder) && holder != ::getpid()) {
                *owner = holder;
                return Result::HeldByOther;
            }
            *detail = QString::fromLocal8Bit(std::strerror(err));
            return Result::NotWritable;
        }
        const bool linked = ::link(tempPath.constData(), nativePath.constData()) == 0;
        const int linkErr = errno;
        ::unlink(tempPath.constData());
        if (linked) {
            m_path = path;
            return Result::Taken;
        }
        if (linkErr != EEXIST) {
            *detail = QString::fromLocal8Bit(std::strerror(linkErr));
            return Result::NotWritable;
        }
        const qint64 holder = OwnerOf(path);
        if (ProcessRuns(holder)) {
            *owner = holder;
            return Result::HeldByOther;
        }
        // Its process has gone (or it names none): a crashed holder's lock.
        ::unlink(nativePath.constData());
    }
    *detail = QStringLiteral("the lock file %1 keeps coming back").arg(path);
    return Result::NotWritable;
}

void SerialLockFile::Release()
{
    if (m_path.isEmpty())
        return;
    if (OwnerOf(m_path) == ::getpid())
        ::unlink(Native(m_path).constData());
    m_path.clear();
}
