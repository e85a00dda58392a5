// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/tprofile.h"

#include <cstdint>

// The factory set-up of the equipment: what File New gives and what a load
// starts from before the file's lines are applied.
struct DefaultMessage {
    const char* text;
    std::uint32_t maxLen;
    std::uint32_t requiredLevel;
};

// Message 6: a year notice of exactly seven characters.
inline constexpr char DefaultYearNotice[] = "(C)2026";

// The default message table, index 0..51. Entry 0 holds the plain model name;
// TProfile::SetModelMessage picks the real one.
const DefaultMessage& DefaultMessageAt(int i);

ConfigRecord DefaultConfig();
DetPoint DefaultPoint(int k);
