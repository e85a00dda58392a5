// SPDX-License-Identifier: GPL-3.0-or-later
// errno as link errors, and who may open a device node.

#include "link/link_error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

LinkError MapSystemError(SystemErrorCode code, bool opening)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return LinkError::Missing;
    case ENODEV:
    case ENXIO:
        // A device node without its driver or hardware: missing when opening,
        // unplugged once it was open.
        return opening ? LinkError::Missing : LinkError::Gone;
    case EACCES:
    case EPERM:
    case EROFS:
        return LinkError::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
        return LinkError::Busy;
    case EIO:
    case EBADF:
    case ENOTTY:
        return opening ? LinkError::Io : LinkError::Gone;
    default:
        return LinkError::Io;
    }
}

QString SystemErrorText(SystemErrorCode code)
{
    return QString::fromLocal8Bit(std::strerror(static_cast<int>(code)));
}

SystemErrorCode SystemCodeFor(LinkError error)
{
    switch (error) {
    case LinkError::Missing:
        return ENOENT;
    case LinkError::Busy:
        return EBUSY;
    case LinkError::Gone:
        return EIO;
    default:
        return 0;
    }
}

namespace {

QString UserName(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

QString GroupName(gid_t gid)
{
    if (const group* gr = ::getgrgid(gid))
        return QString::fromLocal8Bit(gr->gr_name);
    return QString::number(gid);
}

bool SessionHasGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

// The groups the account lists now (/etc/group), which a new login would have.
bool AccountHasGroup(gid_t gid)
{
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw)
        return false;
    const QByteArray name(pw->pw_name);
    const gid_t primary = pw->pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(name.constData(), primary, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(name.constData(), primary, groups.data(), &count) < 0)
            return false;
    }
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

} // namespace

DeviceAccess DescribeDeviceAccess(const QString& devicePath)
{
    DeviceAccess access;
    struct stat st {};
    if (::stat(QFile::encodeName(devicePath).constData(), &st) != 0)
        return access;
    access.owner = UserName(st.st_uid);
    access.group = GroupName(st.st_gid);
    access.mode = st.st_mode & 0777;
    access.userIsOwner = st.st_uid == ::geteuid();
    access.sessionInGroup = SessionHasGroup(st.st_gid);
    access.userInGroup = access.sessionInGroup || AccountHasGroup(st.st_gid);
    return access;
}
