// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/det_points_logic.h"

#include "profile/number_format.h"

#include "editors/cfg_editor_logic.h"
#include "editors/number_text.h"
#include "editors/wrapping_selector.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int HzPerMHz = 1'000'000;
constexpr int MicroDecimals = 6;  // box values are handled in Hz (micro-MHz)
constexpr int KiloDecimals = 3;   // stored frequencies are whole kHz

QStringList textsOf(std::initializer_list<int> codes)
{
    QStringList texts;
    for (int code : codes)
        texts << DetPointsLogic::CodeRateTable().at(code);
    return texts;
}

// A box left empty (or holding blanks only) counts as "0". Any other text
// that is not a number is the user's to put right: it is never replaced.
bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

BandSetup BandSetup::FromProfile(const TProfile& profile)
{
    BandSetup b;
    b.satBand = profile.GetSatBand();
    b.oscLow = profile.GetOscLowLNB();
    b.oscHigh = profile.GetOscHighLNB();
    b.oscBandC = profile.GetOscBandCLNB();
    b.freqOption = profile.GetFreqOption();
    return b;
}

const QStringList& DetPointsLogic::CodeRateTable()
{
    static const QStringList table{
        QStringLiteral("1/2"), QStringLiteral("2/3"), QStringLiteral("3/4"), QStringLiteral("4/5"),
        QStringLiteral("5/6"), QStringLiteral("6/7"), QStringLiteral("7/8"), QStringLiteral("1/4"),
        QStringLiteral("1/3"), QStringLiteral("2/5"), QStringLiteral("3/5"), QStringLiteral("8/9"),
        QStringLiteral("9/10")};
    return table;
}

const QStringList& DetPointsLogic::DvbItems()
{
    static const QStringList items{QStringLiteral("DVB-S"), QStringLiteral("DVB-S2"), QStringLiteral("DSS")};
    return items;
}

const QStringList& DetPointsLogic::ConstItems()
{
    static const QStringList items{QStringLiteral("QPSK"), QStringLiteral("8PSK")};
    return items;
}

// A point's voltage and tone groups offer what the configuration's do.
const QStringList& DetPointsLogic::VlnbItems()
{
    return CfgEditorLogic::VlnbItems();
}

const QStringList& DetPointsLogic::R22kHzItems()
{
    return CfgEditorLogic::R22kHzItems();
}

QStringList DetPointsLogic::OfferedCodeRates(int dvb, int constel)
{
    switch (dvb) {
    case 1:
        if (constel == 1)
            return textsOf({10, 1, 2, 4, 11, 12});
        return textsOf({7, 8, 9, 0, 10, 1, 2, 3, 4, 11, 12});
    case 2:
        return textsOf({0, 1, 5});
    default:
        return textsOf({0, 1, 2, 4, 6});
    }
}

QString DetPointsLogic::LoadFallback(int dvb)
{
    return dvb == 2 ? QStringLiteral("6/7") : QStringLiteral("3/4");
}

DetPointsLogic::Limits DetPointsLogic::SymRateLimits(int model, int dvb, int constel)
{
    if (model == ModelKestralin || model == ModelKestralinPlus) {
        if (dvb == 2)
            return {DssSymRate, DssSymRate};
        if (model == ModelKestralinPlus || dvb != 1)
            return {2000, 45000};
        return constel == 1 ? Limits{2000, 30000} : Limits{2000, 33000};
    }
    // No equipment limit known: whatever the 16-bit field can hold.
    return {0, std::numeric_limits<std::uint16_t>::max()};
}

QString DetPointsLogic::SymRateFieldMessage(const Limits& limits)
{
    return QStringLiteral("Symbol rate out of range: %1 - %2 (no equipment detected yet)")
        .arg(limits.low)
        .arg(limits.high);
}

int DetPointsLogic::OscillatorMHz(const BandSetup& band, bool toneOn)
{
    if (band.CBand())
        return band.oscBandC;
    return toneOn ? band.oscHigh : band.oscLow;
}

std::optional<std::int64_t> DetPointsLogic::BoxToHz(const QString& text)
{
    return NumberText::ToScaled(text, MicroDecimals);
}

std::optional<std::int64_t> DetPointsLogic::BoxToKHz(const QString& text)
{
    return NumberText::ToScaled(text, KiloDecimals);
}

DetPointsLogic::DetPointsLogic(TProfile& profile, const DetectedModelSource& models,
                               std::function<void()> markModified)
    : m_profile(profile), m_models(models), m_markModified(std::move(markModified))
{
}

DetPointsLogic::Notices DetPointsLogic::FormShow()
{
    m_rangeError = false;
    m_form = PointForm{};
    m_form.codeRates = OfferedCodeRates(0, 0);
    m_form.codeRate = 0;
    m_current = 0;
    m_form.position = m_current + 1;
    m_profile.BackupPoints();
    LoadPoint();
    m_form.selectorLocked = true;
    return CheckEntorn();
}

void DetPointsLogic::LoadPoint()
{
    const BandSetup band = BandSetup::FromProfile(m_profile);
    const int p = m_current;
    m_form.freqDLEnabled = band.DownlinkEntry();
    m_form.freqEnabled = !band.DownlinkEntry();

    const std::int64_t freqKHz = m_profile.GetPointFreq(p);
    // The stored kHz as they are: a box rounded to the tenth would store
    // the rounded value back at OK and move the point by up to 50 kHz.
    m_form.freqMHz = LocaleDecimal(freqKHz, KiloDecimals);
    const bool toneOn = m_profile.GetPointR22kHz(p) == 1;
    const std::int64_t oscKHz = std::int64_t(OscillatorMHz(band, toneOn)) * 1000;
    const std::int64_t downlinkKHz = band.CBand() ? oscKHz - freqKHz : freqKHz + oscKHz;
    m_form.freqDLMHz = LocaleDecimal(downlinkKHz, KiloDecimals);
    m_form.oscFreq = LocaleDecimal(oscKHz, KiloDecimals);

    m_form.symRate = QString::number(m_profile.GetPointSymRate(p));
    m_form.vlnb = m_profile.GetPointVLNB(p) == 1 ? 0 : 1;
    m_form.r22kHz = toneOn ? 0 : 1;
    m_form.specInv = m_profile.GetPointSpecInv(p) != 0;

    const std::uint8_t dvb = m_profile.GetPointDVB(p);
    m_form.dvb = dvb == 1 ? 1 : dvb == 2 ? 2 : 0;
    m_form.constel = m_profile.GetPointConst(p) == 3 ? 1 : 0;
    DVBChange(false);

    const std::uint8_t code = m_profile.GetPointCodeRate(p);
    const QString stored = code < CodeRateTable().size() ? CodeRateTable().at(code) : QString();
    int pos = stored.isEmpty() ? -1 : int(m_form.codeRates.indexOf(stored));
    if (pos < 0)
        pos = int(m_form.codeRates.indexOf(LoadFallback(m_form.dvb)));
    m_form.codeRate = pos;

    m_form.name = QString::fromLatin1(m_profile.GetPointName(p));

    // The box the user types into decides the other one, as after any change.
    R22kHzGroupClick();
}

std::optional<QString> DetPointsLogic::StorePoint()
{
    const auto freqKHz = BoxToKHz(m_form.freqMHz);
    if (!freqKHz || *freqKHz < 0 || *freqKHz > std::numeric_limits<std::uint32_t>::max())
        return NumberText::InvalidFloat(m_form.freqMHz);
    const auto symRate = NumberText::ToInt(m_form.symRate);
    if (!symRate || *symRate < 0 || *symRate > std::numeric_limits<std::uint16_t>::max())
        return NumberText::InvalidInteger(m_form.symRate);

    const int p = m_current;
    m_profile.SetPointFreq(p, std::uint32_t(*freqKHz));
    m_profile.SetPointSymRate(p, std::uint16_t(*symRate));
    m_profile.SetPointVLNB(p, m_form.vlnb == 0 ? 1 : 2);
    m_profile.SetPointR22kHz(p, m_form.r22kHz == 0 ? 1 : 0);
    m_profile.SetPointSpecInv(p, m_form.specInv ? 1 : 0);
    const qsizetype code = CodeRateTable().indexOf(m_form.CodeRateText());
    m_profile.SetPointCodeRate(p, code < 0 ? 0 : std::uint8_t(code));
    if (m_form.dvb >= 0 && m_form.dvb <= 2)
        m_profile.SetPointDVB(p, std::uint8_t(m_form.dvb));
    m_profile.SetPointConst(p, m_form.constel == 1 ? 3 : 1);
    m_profile.SetPointName(p, m_form.name.left(NameMaxLength).toLatin1());
    return std::nullopt;
}

std::optional<QString> DetPointsLogic::R22kHzGroupClick()
{
    return Recompute(false);
}

void DetPointsLogic::TypedBoxEdited()
{
    Recompute(true);
}

DetPointsLogic::Field DetPointsLogic::TypedField() const
{
    return BandSetup::FromProfile(m_profile).DownlinkEntry() ? Field::FreqDLMHz : Field::FreqMHz;
}

std::optional<QString> DetPointsLogic::Recompute(bool typing)
{
    const BandSetup band = BandSetup::FromProfile(m_profile);
    const std::int64_t oscHz = std::int64_t(OscillatorMHz(band, m_form.r22kHz == 0)) * HzPerMHz;
    m_form.oscFreq = LocaleDecimal(oscHz, MicroDecimals);
    m_form.selectorLocked = true;

    QString& typed = band.DownlinkEntry() ? m_form.freqDLMHz : m_form.freqMHz;
    QString& derived = band.DownlinkEntry() ? m_form.freqMHz : m_form.freqDLMHz;
    auto hz = BoxToHz(typed);
    if (!hz) {
        // Half-typed ("", "-", "1e"): wait until the box is left.
        if (typing)
            return std::nullopt;
        if (!blank(typed))
            return NumberText::InvalidFloat(typed);
        typed = QStringLiteral("0");
        hz = 0;
    }
    std::int64_t result = 0;
    if (band.DownlinkEntry())
        result = band.CBand() ? oscHz - *hz : *hz - oscHz;
    else
        result = band.CBand() ? oscHz - *hz : *hz + oscHz;
    derived = LocaleDecimal(result, MicroDecimals);
    return std::nullopt;
}

DetPointsLogic::Notices DetPointsLogic::CheckEntorn()
{
    Notices notices;
    m_form.selectorLocked = true;
    m_rangeError = false;
    const BandSetup band = BandSetup::FromProfile(m_profile);
    // The typed box as leaving it would leave it, so the first IF checked
    // (and stored) always follows what the user typed.
    if (const auto error = Recompute(false)) {
        notices.push_back({Notice::ConversionError, TypedField(), *error});
        return notices;
    }

    const auto freqKHz = BoxToKHz(m_form.freqMHz);
    if (!freqKHz) {
        notices.push_back({Notice::ConversionError, Field::FreqMHz, NumberText::InvalidFloat(m_form.freqMHz)});
        return notices;
    }
    if (*freqKHz < FirstIfMinKHz || *freqKHz > FirstIfMaxKHz) {
        m_rangeError = true;
        notices.push_back({Notice::RangeError, band.DownlinkEntry() ? Field::FreqDLMHz : Field::FreqMHz, {}});
    }

    const auto symRate = NumberText::ToInt(m_form.symRate);
    if (!symRate) {
        notices.push_back({Notice::ConversionError, Field::SymRate, NumberText::InvalidInteger(m_form.symRate)});
        return notices;
    }
    const int model = m_models.GetDetectedModel();
    const Limits limits = SymRateLimits(model, m_form.dvb, m_form.constel);
    if (*symRate < limits.low || *symRate > limits.high) {
        m_rangeError = true;
        // The error window lists the limits of the two models; with none
        // detected the bound is what the point's field holds, said as such.
        if (model == ModelKestralin || model == ModelKestralinPlus)
            notices.push_back({Notice::RangeError, Field::SymRate, {}});
        else
            notices.push_back({Notice::ConversionError, Field::SymRate, SymRateFieldMessage(limits)});
    }

    if (!m_rangeError)
        m_form.selectorLocked = false;
    return notices;
}

void DetPointsLogic::RebuildCodeRates(bool fromLoad, bool afterConstChange)
{
    QString pick;
    switch (m_form.dvb) {
    case 2:
        m_form.constel = 0;
        m_form.constEnabled = false;
        m_form.symRate = QString::number(DssSymRate);
        m_form.symRateEnabled = false;
        pick = QStringLiteral("6/7");
        break;
    case 1:
        m_form.constEnabled = true;
        m_form.symRateEnabled = true;
        pick = (afterConstChange && m_form.constel == 0) ? QStringLiteral("3/4") : QStringLiteral("2/3");
        break;
    default:
        m_form.constel = 0;
        m_form.constEnabled = false;
        m_form.symRateEnabled = true;
        pick = QStringLiteral("3/4");
        break;
    }
    m_form.codeRates = OfferedCodeRates(m_form.dvb, m_form.constel);
    m_form.codeRate = fromLoad ? 0 : int(m_form.codeRates.indexOf(pick));
}

void DetPointsLogic::DVBChange(bool byUser)
{
    if (byUser && m_form.dvb == 1)
        m_form.constel = 1;
    RebuildCodeRates(!byUser, false);
}

void DetPointsLogic::ConstChange()
{
    RebuildCodeRates(false, true);
}

DetPointsLogic::Notices DetPointsLogic::UpDown1Click(int step)
{
    if (m_form.selectorLocked)
        return {};
    if (const auto error = StorePoint())
        return {{Notice::ConversionError, Field::FreqMHz, *error}};
    m_form.position = WrappingSelector::Step(m_form.position, step, SelectorMin, SelectorMax);
    m_current = m_form.position - 1;
    LoadPoint();
    m_form.selectorLocked = true;
    return CheckEntorn();
}

DetPointsLogic::Notices DetPointsLogic::ShowPoint(int index)
{
    m_current = std::clamp(index, 0, SelectorMax - 1);
    m_form.position = m_current + 1;
    LoadPoint();
    m_form.selectorLocked = true;
    return CheckEntorn();
}

DetPointsLogic::OkResult DetPointsLogic::OKBtnClick()
{
    OkResult result;
    result.notices = CheckEntorn();
    const bool converted = std::none_of(result.notices.begin(), result.notices.end(),
                                        [](const Notice& n) { return n.kind == Notice::ConversionError; });
    if (m_rangeError || !converted)
        return result;
    if (const auto error = StorePoint()) {
        result.notices.push_back({Notice::ConversionError, Field::FreqMHz, *error});
        return result;
    }
    if (m_markModified)
        m_markModified();
    result.accepted = true;
    return result;
}

void DetPointsLogic::CancelBtnClick()
{
    m_profile.RestorePoints();
}
