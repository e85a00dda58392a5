// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/detected_model_source.h"
#include "profile/tprofile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What the detection points editor's controls hold, widget-free.
struct PointForm {
    int position = 1;            // UpDown1 / EdMPIndex, 1..16
    bool selectorLocked = false; // UpDown1 disabled
    int vlnb = 0;                // VLNBGroup: 0 "13 V (V/R)", 1 "18 V (H/L)"
    int r22kHz = 0;              // R22kHzGroup: 0 "ON", 1 "OFF"
    QString oscFreq;             // OscFreq (always disabled)
    QString freqMHz;             // EdFreqMHz, first IF
    QString freqDLMHz;           // EdFreqDLMHz, downlink
    bool freqEnabled = true;
    bool freqDLEnabled = false;
    QString symRate;             // EdSymRate
    bool symRateEnabled = true;
    bool specInv = false;        // SpecInvCBox
    int dvb = 0;                 // DVB: 0 "DVB-S", 1 "DVB-S2", 2 "DSS", -1 none
    int constel = 0;             // Const: 0 "QPSK", 1 "8PSK"
    bool constEnabled = false;
    QStringList codeRates;       // what CodeRateCBox offers
    int codeRate = -1;           // its selection, -1 none
    QString name;                // EdName

    QString CodeRateText() const { return codeRate >= 0 && codeRate < codeRates.size() ? codeRates[codeRate] : QString(); }
    bool operator==(const PointForm&) const = default;
};

// The configuration fields that relate a point's first IF to its downlink.
struct BandSetup {
    std::uint8_t satBand = 0;
    std::uint16_t oscLow = 0;
    std::uint16_t oscHigh = 0;
    std::uint16_t oscBandC = 0;
    std::uint8_t freqOption = 0;

    bool CBand() const { return satBand == 170; }
    bool DownlinkEntry() const { return freqOption == 1; }
    static BandSetup FromProfile(const TProfile& profile);
};

// The detection points editor without its widgets: the frequency arithmetic,
// the code-rate lists, the range check with the symbol-rate limits of the
// detected model, the index lock and the moves between points.
class DetPointsLogic {
public:
    enum class Field { FreqMHz, FreqDLMHz, SymRate };

    // One thing the dialog must show, in order: the error window (then the
    // focus to a box), or a conversion message (which ends the operation).
    struct Notice {
        enum Kind { RangeError, ConversionError } kind;
        Field focus = Field::FreqMHz;
        QString message;
        bool operator==(const Notice&) const = default;
    };
    using Notices = std::vector<Notice>;

    static constexpr int SelectorMin = 1;
    static constexpr int SelectorMax = 16;
    static constexpr std::int64_t FirstIfMinKHz = 950000;
    static constexpr std::int64_t FirstIfMaxKHz = 2150000;
    static constexpr int DssSymRate = 20000;
    static constexpr int FreqBoxMaxLength = 6;
    static constexpr int DownlinkBoxMaxLength = 7;
    static constexpr int OscBoxMaxLength = 7;
    static constexpr int SymRateBoxMaxLength = 5;
    static constexpr int NameMaxLength = 8;

    static const QStringList& CodeRateTable();  // the 13 texts, code = position
    static const QStringList& DvbItems();
    static const QStringList& ConstItems();
    static const QStringList& VlnbItems();
    static const QStringList& R22kHzItems();

    // The code rates offered for a standard and constellation, in order.
    static QStringList OfferedCodeRates(int dvb, int constel);
    // The text shown on load for a stored code that is not offered.
    static QString LoadFallback(int dvb);

    // Symbol-rate bounds (inclusive) for the detected model, standard and
    // constellation. Without a model limit, what a 16-bit field holds.
    struct Limits {
        std::int64_t low;
        std::int64_t high;
    };
    static Limits SymRateLimits(int model, int dvb, int constel);
    // What a symbol rate beyond the field's bounds shows while no model is known.
    static QString SymRateFieldMessage(const Limits& limits);

    static int OscillatorMHz(const BandSetup& band, bool toneOn);
    // MHz text of a box to micro-MHz (Hz), exact; empty when not a number.
    static std::optional<std::int64_t> BoxToHz(const QString& text);
    // MHz text to whole kHz, any fraction of a kHz dropped toward zero.
    static std::optional<std::int64_t> BoxToKHz(const QString& text);

    DetPointsLogic(TProfile& profile, const DetectedModelSource& models, std::function<void()> markModified);

    TProfile& Profile() { return m_profile; }
    int DetectedModel() const { return m_models.GetDetectedModel(); }
    PointForm& Form() { return m_form; }
    const PointForm& Form() const { return m_form; }
    int CurrentIndex() const { return m_current; }
    bool RangeError() const { return m_rangeError; }

    // Start of every opening; returns what the opening check found.
    Notices FormShow();
    void LoadPoint();
    // Writes the controls into the current point; the conversion message
    // when a box is not a number or does not fit its field (nothing written).
    std::optional<QString> StorePoint();
    // The frequency recomputation; the conversion message of the typed box.
    // An empty box the user types into becomes "0".
    std::optional<QString> R22kHzGroupClick();
    // The user changed the text of the box he types into. A text that is not
    // (yet) a number is left as typed, without a message and without a
    // recomputation, so no keystroke is ever turned into another number.
    void TypedBoxEdited();
    // The user left that box: as R22kHzGroupClick.
    std::optional<QString> TypedBoxExit() { return R22kHzGroupClick(); }
    // The box the user types into (downlink or first IF).
    Field TypedField() const;
    void DisableCheck() { m_form.selectorLocked = true; }
    Notices CheckEntorn();
    void DVBChange(bool byUser);
    void ConstChange();
    // An arrow of the selector (step +1 or -1). Ignored while locked.
    Notices UpDown1Click(int step);
    // Shows point index (0..15) as a move does, whatever the lock: after an
    // import has filled points (the shown one was stored before it).
    Notices ShowPoint(int index);

    struct OkResult {
        bool accepted = false;
        Notices notices;
    };
    OkResult OKBtnClick();
    void CancelBtnClick();

private:
    std::optional<QString> Recompute(bool typing);
    void RebuildCodeRates(bool fromLoad, bool afterConstChange);

    TProfile& m_profile;
    const DetectedModelSource& m_models;
    std::function<void()> m_markModified;
    PointForm m_form;
    int m_current = 0;
    bool m_rangeError = false;
};
