// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Test support: whether a file dialog's icon provider opens files to find
// their type (which hangs on a file such as /proc/kmsg). The kernel reports
// every open of a watched file through inotify.

#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef _WIN32
// Windows reports no opens of a file to other programs: nothing to watch.
inline constexpr bool CanWatchFileOpens = false;
inline bool ProviderOpensFiles(const QAbstractFileIconProvider&, const QString&)
{
    return false;
}
#else
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

inline constexpr bool CanWatchFileOpens = true;

// True when asking the provider for the type and icon of a plain file
// without a known extension opened it.
inline bool ProviderOpensFiles(const QAbstractFileIconProvider& provider, const QString& folder)
{
    const QString path = folder + QStringLiteral("/no-extension");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return true;
        file.write("; a text that only its bytes tell apart\n");
    }
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return true;
    inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN);
    const QFileInfo info(path);
    (void)provider.type(info);
    (void)provider.icon(info);
    pollfd p{fd, POLLIN, 0};
    const bool opened = poll(&p, 1, 100) > 0;
    close(fd);
    return opened;
}
#endif
