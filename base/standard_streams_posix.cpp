// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void ReserveStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Read-only: a read gives end of file, a write fails with EBADF as it
        // would on the closed descriptor.
        const int opened = open("/dev/null", O_RDONLY | O_NOCTTY);
        if (opened < 0)
            continue;
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
