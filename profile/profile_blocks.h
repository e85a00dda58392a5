// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/tprofile.h"

#include <QString>

#include <array>
#include <optional>

// The three blocks of a profile, as Send can pick them and a comparison or a
// read-back covers them.
enum class ProfileBlock { Config, Points, Messages };

struct ProfileBlocks {
    bool config = true;
    bool points = true;
    bool messages = true;

    static ProfileBlocks All() { return {}; }
    static ProfileBlocks None() { return {false, false, false}; }
    bool Has(ProfileBlock block) const;
    bool IsAll() const { return config && points && messages; }
    bool IsEmpty() const { return !config && !points && !messages; }
    bool operator==(const ProfileBlocks&) const = default;
};

// The names the command line takes: "config", "points", "messages".
const char* ProfileBlockName(ProfileBlock block);
// As a user reads it: "Configuration", "Detection points", "Text messages".
QString ProfileBlockTitle(ProfileBlock block);
// "config,points,messages" (any non-empty subset, any order, comma-separated);
// nothing when a name is unknown, given twice or the list is empty, with the
// reason in *error.
std::optional<ProfileBlocks> ParseProfileBlocks(const QString& list, QString* error);
// The names of the chosen blocks in their profile order, comma-separated.
QString ProfileBlocksText(ProfileBlocks blocks);
// The blocks of which `profile` holds data (its block flags).
ProfileBlocks BlocksOf(const TProfile& profile);

// Single records of a profile: which of them a comparison looks at (a
// read-back compares only what it could read).
struct ProfileRecords {
    bool config = false;
    std::array<bool, PointCount> points {};
    std::array<bool, MessageCount> messages {};

    static ProfileRecords Of(ProfileBlocks blocks);
    bool operator==(const ProfileRecords&) const = default;
};
