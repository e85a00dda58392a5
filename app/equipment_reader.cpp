// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/equipment_reader.h"

#include "link/protocol.h"
#include "link/serial_port.h"
#include "profile/hex.h"
#include "profile/profile_defaults.h"

namespace {

constexpr int ConfigByteCount = 0x016;
constexpr int PointByteCount = 0x014;

// Records as the editors count them: points from 1, messages from 0.
int shownIndex(const MemoryRead& r)
{
    return r.block == ProfileBlock::Points ? r.index + 1 : r.index;
}

QString recordName(const MemoryRead& r)
{
    switch (r.block) {
    case ProfileBlock::Config: return QStringLiteral("Configuration");
    case ProfileBlock::Points: return QStringLiteral("Detection point %1").arg(shownIndex(r));
    default: return QStringLiteral("Text message %1").arg(shownIndex(r));
    }
}

QString restName(const MemoryRead& r, int last)
{
    if (r.block == ProfileBlock::Config || shownIndex(r) == last)
        return recordName(r);
    return QStringLiteral("%1 %2 to %3")
        .arg(r.block == ProfileBlock::Points ? QStringLiteral("Detection points") : QStringLiteral("Text messages"))
        .arg(shownIndex(r))
        .arg(last);
}

bool& readFlag(ProfileRecords& records, const MemoryRead& r)
{
    switch (r.block) {
    case ProfileBlock::Config: return records.config;
    case ProfileBlock::Points: return records.points[std::size_t(r.index)];
    default: return records.messages[std::size_t(r.index)];
    }
}

bool decoderTook(const TProfile& scratch, ProfileBlock block)
{
    switch (block) {
    case ProfileBlock::Config: return scratch.HasConfig();
    case ProfileBlock::Points: return scratch.HasPoints();
    default: return scratch.HasMessages();
    }
}

} // namespace

std::vector<MemoryRead> ProfileReads(ProfileBlocks blocks)
{
    return ProfileReads(ProfileRecords::Of(blocks));
}

std::vector<MemoryRead> ProfileReads(const ProfileRecords& records)
{
    std::vector<MemoryRead> reads;
    if (records.config)
        reads.push_back({ProfileBlock::Config, 0, ConfigAddress, ConfigByteCount});
    for (int k = 0; k < PointCount; ++k) {
        if (records.points[std::size_t(k)])
            reads.push_back({ProfileBlock::Points, k, std::uint16_t(PointsAddress + PointSize * k), PointByteCount});
    }
    // The message area's layout is the one the defaults give.
    for (int i = 0; i < MessageCount; ++i) {
        if (records.messages[std::size_t(i)])
            reads.push_back({ProfileBlock::Messages, i, MessageAddress(i), int(DefaultMessageAt(i).maxLen) + 1});
    }
    return reads;
}

ProfileRecords RecordsWritten(const QList<QByteArray>& commands)
{
    ProfileRecords records;
    for (const QByteArray& command : commands) {
        if (!command.startsWith("*E2P") || command.size() < 8)
            continue;
        bool ok = false;
        const unsigned address = command.mid(4, 4).toUInt(&ok, 16);
        if (!ok)
            continue;
        if (address == ConfigAddress) {
            records.config = true;
        } else if (address >= PointsAddress && address < PointsAddress + PointSize * PointCount) {
            if ((address - PointsAddress) % PointSize == 0)
                records.points[(address - PointsAddress) / PointSize] = true;
        } else {
            for (int i = 0; i < MessageCount; ++i) {
                if (MessageAddress(i) == address)
                    records.messages[std::size_t(i)] = true;
            }
        }
    }
    return records;
}

EquipmentReadResult ReadEquipment(SerialPort& port, ProfileBlocks blocks, const ReadStep& step, OnFailure onFailure)
{
    return ReadEquipment(port, ProfileRecords::Of(blocks), step, onFailure);
}

EquipmentReadResult ReadEquipment(SerialPort& port, const ProfileRecords& records, const ReadStep& step,
                                  OnFailure onFailure)
{
    EquipmentReadResult result;
    result.profile.SetDefaults();
    result.asked = records;
    const std::vector<MemoryRead> reads = ProfileReads(records);
    const int total = int(reads.size());
    bool complete = true;
    for (int n = 0; n < total; ++n) {
        const MemoryRead& r = reads[std::size_t(n)];
        const QByteArray command = MemoryReadCommand(r.address, r.count);
        QByteArray buffer;
        const bool answered = port.Ask(command, LongQueryLimit, MemoryReplyForm(r.count), &buffer, QueryTries);
        if (step)
            step(n + 1, total, buffer);
        if (!answered) {
            // The rest of the block is not read: each failed read costs its time-outs.
            int last = n;
            while (last + 1 < total && reads[std::size_t(last + 1)].block == r.block)
                ++last;
            const bool silent = port.LastError() == LinkError::Timeout
                                && port.LastErrorReason() == LinkErrorReason(LinkError::Timeout, QString());
            const QString why = silent ? QStringLiteral("no answer to %1").arg(QString::fromLatin1(command))
                                       : QStringLiteral("%1 (%2)").arg(port.LastErrorReason(), QString::fromLatin1(command));
            result.problems << QStringLiteral("%1 not read: %2")
                                   .arg(restName(r, shownIndex(reads[std::size_t(last)])), why);
            complete = false;
            result.lineFailed = true;
            if (onFailure == OnFailure::Stop || onFailure == OnFailure::StopOnLine)
                break;
            n = last;
            continue;
        }
        const QByteArray data = buffer.mid(MemoryReplyPrefix);
        result.asRead.append({r.address, data});
        // A fresh profile tells whether the decoder took the reply: its
        // block flag is set only then.
        TProfile scratch(nullptr);
        scratch.ApplyMemoryImage(r.address, data);
        if (!decoderTook(scratch, r.block)) {
            result.problems << QStringLiteral("%1 not read: the reply \"%2\" is no such record")
                                   .arg(recordName(r), QString::fromLatin1(buffer.left(60)));
            complete = false;
            if (onFailure == OnFailure::Stop)
                break;
            continue;
        }
        result.profile.ApplyMemoryImage(r.address, data);
        readFlag(result.read, r) = true;
    }
    result.complete = complete;
    return result;
}

VerifyResult CompareReadBack(const TProfile& sent, const EquipmentReadResult& read)
{
    VerifyResult result;
    result.differences = DiffProfiles(sent, read.profile, read.read);
    result.unverified = read.problems;
    return result;
}
