// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in DVBv5 channel-file reader on any bytes, and every transponder
// it reads mapped to a detection point in a Ku-band and a C-band profile.
//
// Checked: a file read writes back and reads again to the same transponders;
// a point is always one the meter can take (first IF within 950 - 2150 MHz,
// its voltage, tone, standard, constellation and code-rate codes, a symbol
// rate within the limits, a name of eight bytes), a transponder without one
// has its reason; and the point's way back gives the same point again.

#include "fuzz_check.h"

#include "editors/transponders/dvbv5_text.h"
#include "editors/transponders/transponder_point.h"

#include <cstdint>

namespace {

void CheckPoint(const Transponder& t, const BandSetup& band, int model)
{
    const TransponderPoint::Mapping m = TransponderPoint::Map(t, band, model);
    if (!m.point) {
        FUZZ_CHECK(!m.reason.isEmpty());
        return;
    }
    const DetPoint& p = *m.point;
    FUZZ_CHECK(p.Freq >= 950000 && p.Freq <= 2150000);
    FUZZ_CHECK(p.VLNB == 1 || p.VLNB == 2);
    FUZZ_CHECK(p.R22kHz == 0 || p.R22kHz == 1);
    FUZZ_CHECK(!band.CBand() || p.R22kHz == 0);
    FUZZ_CHECK(p.DVB == 0 || p.DVB == 1);
    FUZZ_CHECK(p.Const == 1 || p.Const == 3);
    FUZZ_CHECK(p.DVB == 1 || p.Const == 1);
    FUZZ_CHECK(p.CodeRate <= 12);
    FUZZ_CHECK(p.SymRate >= 2000 && p.SymRate <= 45000);
    FUZZ_CHECK(p.Name.size() == 8);
    const TransponderPoint::Mapping back = TransponderPoint::Map(TransponderPoint::FromPoint(p, band), band, model);
    FUZZ_CHECK(back.point.has_value());
    FUZZ_CHECK(back.point->Freq == p.Freq && back.point->SymRate == p.SymRate && back.point->DVB == p.DVB
               && back.point->Const == p.Const && back.point->CodeRate == p.CodeRate && back.point->VLNB == p.VLNB);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ChannelFileResult read = Dvbv5Text::Read(bytes, QStringLiteral("fuzz"));
    if (!read.ok) {
        FUZZ_CHECK(!read.error.isEmpty());
        FUZZ_CHECK(read.transponders.isEmpty());
        return 0;
    }
    const ChannelFileResult again = Dvbv5Text::Read(Dvbv5Text::Write(read.transponders), QStringLiteral("fuzz"));
    FUZZ_CHECK(again.ok);
    FUZZ_CHECK(again.transponders == read.transponders);
    const BandSetup ku{0, 9750, 10600, 5150, 0};
    const BandSetup c{170, 9750, 10600, 5150, 0};
    for (const Transponder& t : read.transponders) {
        CheckPoint(t, ku, ModelUnknown);
        CheckPoint(t, c, ModelKestralin);
    }
    return 0;
}
