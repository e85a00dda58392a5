// SPDX-License-Identifier: GPL-3.0-or-later
// The memory-image decoders on any address and text. An input is a list of
// images, each two address bytes (high first), a length byte and that many
// characters of text, applied in turn as Receive and File Open apply them.
// Checked after each: an image changes at most the block its address names
// (one point, one message), a block that changed has its flag set, a text
// made of hexadecimal digits encodes back to exactly its digits (upper case),
// and at the end the whole profile survives a save and a reload.

#include "fuzz_check.h"

#include "profile/hex.h"
#include "profile/tprofile.h"

#include <cstdint>

namespace {

bool AllHex(const QByteArray& text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}


int MessageAt(std::uint16_t address)
{
    for (int i = 0; i < MessageCount; ++i) {
        if (MessageAddress(i) == address)
            return i;
    }
    return -1;
}

void CheckImage(const TProfile& before, const TProfile& after, std::uint16_t address, const QByteArray& hex)
{
    const qsizetype length = hex.size();
    if (address >= ConfigAddress) {
        for (int k = 0; k < PointCount; ++k)
            FUZZ_CHECK(after.Point(k) == before.Point(k));
        for (int i = 0; i < MessageCount; ++i)
            FUZZ_CHECK(after.Message(i) == before.Message(i));
        FUZZ_CHECK(after.HasPoints() == before.HasPoints() && after.HasMessages() == before.HasMessages());
        if (!(after.Config() == before.Config()))
            FUZZ_CHECK(after.HasConfig());
        const bool form = length == 38 || length >= 44;
        if (address != ConfigAddress || !form) {
            FUZZ_CHECK(after.Config() == before.Config() && after.HasConfig() == before.HasConfig());
        } else if (AllHex(hex.left(44))) {
            QByteArray expected = hex.left(38).toUpper();
            if (length == 38) {
                expected += "001E14";
            } else {
                const QByteArray band = hex.mid(38, 2).toUpper();
                const QByteArray osc = hex.mid(40, 4).toUpper();
                expected += (band == "AA" ? band : QByteArray("00"));
                expected += (osc == "FFFF" ? QByteArray("1E14") : osc);
            }
            FUZZ_CHECK(after.HasConfig());
            FUZZ_CHECK(fuzzcheck::EncodedData(after.EncodeConfigLine()) == expected);
        }
        return;
    }

    FUZZ_CHECK(after.Config() == before.Config() && after.HasConfig() == before.HasConfig());
    if (address >= PointsAddress) {
        for (int i = 0; i < MessageCount; ++i)
            FUZZ_CHECK(after.Message(i) == before.Message(i));
        FUZZ_CHECK(after.HasMessages() == before.HasMessages());
        const int k = (address - PointsAddress) / PointSize;
        const bool valid = k < PointCount && address == PointsAddress + PointSize * k && length >= 40;
        for (int j = 0; j < PointCount; ++j) {
            if (!valid || j != k)
                FUZZ_CHECK(after.Point(j) == before.Point(j));
        }
        if (!valid) {
            FUZZ_CHECK(after.HasPoints() == before.HasPoints());
            return;
        }
        FUZZ_CHECK(after.HasPoints());
        if (AllHex(hex.left(40)))
            FUZZ_CHECK(fuzzcheck::EncodedData(after.EncodePointLine(k)) == hex.left(40).toUpper());
        return;
    }

    for (int k = 0; k < PointCount; ++k)
        FUZZ_CHECK(after.Point(k) == before.Point(k));
    FUZZ_CHECK(after.HasPoints() == before.HasPoints());
    const int i = MessageAt(address);
    for (int j = 0; j < MessageCount; ++j) {
        if (j != i)
            FUZZ_CHECK(after.Message(j) == before.Message(j));
    }
    if (i < 0) {
        FUZZ_CHECK(after.HasMessages() == before.HasMessages());
        return;
    }
    if (!(after.Message(i) == before.Message(i)))
        FUZZ_CHECK(after.HasMessages());
    // A text of whole hexadecimal bytes up to a "00" byte within the field
    // comes back digit for digit.
    for (qsizetype t = 0; 2 * t + 1 < length; ++t) {
        const QByteArray pair = hex.mid(2 * t, 2);
        if (!AllHex(pair))
            break;
        if (pair == "00") {
            if (std::uint32_t(t) <= after.Message(i).MaxLen) {
                FUZZ_CHECK(after.HasMessages());
                FUZZ_CHECK(fuzzcheck::EncodedData(after.EncodeMessageLine(i)) == hex.left(2 * t + 2).toUpper());
            }
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TProfile profile(nullptr);
    std::size_t pos = 0;
    while (pos + 3 <= size) {
        const auto address = std::uint16_t((data[pos] << 8) | data[pos + 1]);
        const std::size_t length = std::min<std::size_t>(data[pos + 2], size - pos - 3);
        const QByteArray hex(reinterpret_cast<const char*>(data + pos + 3), qsizetype(length));
        pos += 3 + length;

        const TProfile before = profile;
        profile.ApplyMemoryImage(address, hex);
        fuzzcheck::CheckFields(profile);
        CheckImage(before, profile, address, hex);
    }
    fuzzcheck::CheckSurvivesSaveAndReload(profile);
    return 0;
}
