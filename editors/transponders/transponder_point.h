// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/det_points_logic.h"
#include "profile/tprofile.h"
#include "editors/transponders/transponder.h"

#include <QString>

#include <optional>

// A transponder as a detection point in the meter's own codes, and back.
// The band and oscillators come from the profile's configuration (never
// changed here): in Ku band the tone is on from 11,700 MHz up (when the two
// oscillators differ) and the first IF is the downlink minus the oscillator
// of that half-band; in C band the tone is off and the first IF is the
// oscillator minus the downlink.
class TransponderPoint {
public:
    static constexpr std::uint32_t HighBandFromKHz = 11'700'000;
    static constexpr int ImportSymRateMin = 2000;  // kS/s, the KESTRALIN+ limits,
    static constexpr int ImportSymRateMax = 45000; // used while no meter is detected

    struct Mapping {
        std::optional<DetPoint> point; // the point, Name padded to 8
        QString reason;                // why it cannot be imported, when there is no point
        bool Importable() const { return point.has_value(); }
    };

    // model: the detected model code (12, 14 or 15).
    static Mapping Map(const Transponder& t, const BandSetup& band, int model);
    // The symbol-rate bounds an import checks against (kS/s, inclusive).
    static DetPointsLogic::Limits SymRateLimits(int model, int dvb, int constel);

    // The point as a DVBv5 entry: the downlink from the first IF and the
    // configuration, the name without its padding.
    static Transponder FromPoint(const DetPoint& p, const BandSetup& band);
    // What importing FromPoint(p) would change: empty when the point comes
    // back as it is, else the reason (a tone that the band rule does not
    // give, a DSS point, a name the import replaces).
    static QString RoundTripNote(const DetPoint& p, const BandSetup& band);

    // The point name for a transponder: its own name, or "11362H".
    static QByteArray PointName(const Transponder& t);
    // A name as the meter's 8 single-byte characters (not padded).
    static QByteArray MeterText(const QString& text);
    // "CHANNEL", "channel3": names that tools write when an entry has none.
    static bool IsPlaceholderName(const QString& name);
};
