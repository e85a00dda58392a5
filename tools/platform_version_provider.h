// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/version_resource_provider.h"

// The version blocks of this platform: on Windows the programs' own version
// resources (VERSIONINFO, read with the system's version API), falling back to
// the build's data for a program built without them; elsewhere the build's
// data (BuildVersionProvider).
const VersionResourceProvider& PlatformVersionProvider();
