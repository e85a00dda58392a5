// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/profile_blocks.h"
#include "profile/profile_diff.h"
#include "profile/tprofile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class SerialPort;

// One memory read of a Receive: the record it fills, its address and count.
struct MemoryRead {
    ProfileBlock block = ProfileBlock::Config;
    int index = 0;             // point 0..15, message 0..51, 0 for the configuration
    std::uint16_t address = 0;
    int count = 0;
};

// The reads of a Receive for the chosen blocks, in Receive's order: the
// configuration (0x1F00, 22 bytes), points 0..15 (20 bytes each), messages
// 0..51 (MaxLen + 1 bytes each, laid out as the defaults give).
std::vector<MemoryRead> ProfileReads(ProfileBlocks blocks);
// The same for single records.
std::vector<MemoryRead> ProfileReads(const ProfileRecords& records);
// The records a list of memory writes fills: a write at a record's own
// start address ("*E2P1F00...", "*E2P0814...", "*E2P0020...").
ProfileRecords RecordsWritten(const QList<QByteArray>& commands);

// A record's bytes as the equipment gave them (the hex digits after the
// reply's prefix), whether or not its decoder took them.
struct RecordAsRead {
    std::uint16_t address = 0;
    QByteArray data;
};

// What one pass of reads brought back.
struct EquipmentReadResult {
    TProfile profile {nullptr};   // defaults, overwritten by every record read and decoded
    ProfileRecords read;          // the records whose reply came and was taken by its decoder
    ProfileRecords asked;         // what was asked for
    bool complete = false;        // every record asked for was read
    QStringList problems;         // one line per block not wholly read, for the log
    QList<RecordAsRead> asRead;   // every reply taken on the line, in read order
    bool lineFailed = false;      // a read got no proper answer (no answer, NAK, a link error)
};

// Reads records from the equipment over an open port with the Receive reads
// and the profile's own decoders; writes nothing. Like Receive, a block stops
// at its first read without an answer (each costs a time-out) and the next
// block is still read. A reply the decoder does not take (a wrong length)
// leaves its record unread, never "as expected". `step` runs after each
// read with the reads done, the reads in all and the reply buffer.
// With OnFailure::Stop the reads end at the first failure (a backup is of
// no use once one record is missing).
using ReadStep = std::function<void(int done, int total, const QByteArray& buffer)>;
// With OnFailure::StopOnLine the reads end at the first read the line
// fails; a reply that answers but does not decode (an erased record) is kept
// in asRead and the reads go on (what a backup needs: the bytes as they are).
enum class OnFailure { NextBlock, Stop, StopOnLine };
EquipmentReadResult ReadEquipment(SerialPort& port, ProfileBlocks blocks, const ReadStep& step = {},
                                  OnFailure onFailure = OnFailure::NextBlock);
EquipmentReadResult ReadEquipment(SerialPort& port, const ProfileRecords& records, const ReadStep& step = {},
                                  OnFailure onFailure = OnFailure::NextBlock);

// The read-back check of a Send: which fields of the records read differ
// from what was sent, and which records could not be read.
struct VerifyResult {
    QList<ProfileDifference> differences;
    QStringList unverified;   // the problems of the read, one line each
    bool Passed() const { return differences.isEmpty() && unverified.isEmpty(); }
};
VerifyResult CompareReadBack(const TProfile& sent, const EquipmentReadResult& read);
