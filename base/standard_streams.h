// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Called first thing in main(): a standard stream that the caller closed
// (`kestralin-cli send site.pro >&-`) gets a stand-in, so that the next file
// the program opens, the serial device among them, can never take its number
// and receive the log. Writes to a closed standard output still fail, and are
// reported as a write error.
void ReserveStandardStreams();
