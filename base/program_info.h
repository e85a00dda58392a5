// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kestralin_version.h"

// Program-wide constants: shown in the log, the .pro header, the terminal's
// title line and the about box.
inline constexpr char ProgramName[] = "KESTRALIN";
inline constexpr char ProgramVersion[] = KESTRALIN_PROGRAM_VERSION; // from project(VERSION)
inline constexpr char ProgramNotice[] = "(c) 2026 Kestralin developers. Satellite analyser set-up tool.";
inline constexpr char ApplicationTitle[] = "Kestralin";
