// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX programs carry no version resources: the build's own data answers.
#include "tools/platform_version_provider.h"

#include "tools/build_version_provider.h"

const VersionResourceProvider& PlatformVersionProvider()
{
    return BuildVersionProvider::Instance();
}
