// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/standard_streams.h"

// Windows hands out handles, not the lowest free number: a closed standard
// handle is never reused by a file the program opens.
void ReserveStandardStreams()
{
}
