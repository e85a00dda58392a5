// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/profile_blocks.h"

#include <QStringList>

namespace {

constexpr ProfileBlock BlockOrder[] = {ProfileBlock::Config, ProfileBlock::Points, ProfileBlock::Messages};

bool& flagOf(ProfileBlocks& blocks, ProfileBlock block)
{
    switch (block) {
    case ProfileBlock::Config: return blocks.config;
    case ProfileBlock::Points: return blocks.points;
    default: return blocks.messages;
    }
}

} // namespace

bool ProfileBlocks::Has(ProfileBlock block) const
{
    switch (block) {
    case ProfileBlock::Config: return config;
    case ProfileBlock::Points: return points;
    default: return messages;
    }
}

const char* ProfileBlockName(ProfileBlock block)
{
    switch (block) {
    case ProfileBlock::Config: return "config";
    case ProfileBlock::Points: return "points";
    default: return "messages";
    }
}

QString ProfileBlockTitle(ProfileBlock block)
{
    switch (block) {
    case ProfileBlock::Config: return QStringLiteral("Configuration");
    case ProfileBlock::Points: return QStringLiteral("Detection points");
    default: return QStringLiteral("Text messages");
    }
}

std::optional<ProfileBlocks> ParseProfileBlocks(const QString& list, QString* error)
{
    ProfileBlocks chosen = ProfileBlocks::None();
    const QStringList names = list.split(QLatin1Char(','));
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        bool known = false;
        for (ProfileBlock block : BlockOrder) {
            if (name != QLatin1String(ProfileBlockName(block)))
                continue;
            known = true;
            bool& flag = flagOf(chosen, block);
            if (flag) {
                if (error)
                    *error = QStringLiteral("block '%1' is named twice").arg(name);
                return std::nullopt;
            }
            flag = true;
        }
        if (!known) {
            if (error)
                *error = name.isEmpty()
                    ? QStringLiteral("an empty block name in '%1' (use config, points, messages)").arg(list)
                    : QStringLiteral("unknown block '%1' (use config, points, messages)").arg(name);
            return std::nullopt;
        }
    }
    return chosen;
}

QString ProfileBlocksText(ProfileBlocks blocks)
{
    QStringList names;
    for (ProfileBlock block : BlockOrder) {
        if (blocks.Has(block))
            names << QLatin1String(ProfileBlockName(block));
    }
    return names.join(QLatin1Char(','));
}

ProfileBlocks BlocksOf(const TProfile& profile)
{
    return {profile.HasConfig(), profile.HasPoints(), profile.HasMessages()};
}

ProfileRecords ProfileRecords::Of(ProfileBlocks blocks)
{
    ProfileRecords records;
    records.config = blocks.config;
    records.points.fill(blocks.points);
    records.messages.fill(blocks.messages);
    return records;
}
