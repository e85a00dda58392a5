// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/cfg_editor_logic.h"

#include "editors/number_text.h"
#include "editors/wrapping_selector.h"

#include <algorithm>
#include <cmath>

namespace {

struct BoxRule {
    bool whole;
    double low;
    double high;
};

BoxRule ruleOf(CfgEditorLogic::Box box)
{
    switch (box) {
    case CfgEditorLogic::Box::MinDetLev: return {true, 10, 5100};
    case CfgEditorLogic::Box::SNRHiQ: return {false, 1.0, 13.5};
    case CfgEditorLogic::Box::OscLowLNB: return {false, 6000, 15000};
    case CfgEditorLogic::Box::OscHighLNB: return {false, 6000, 15000};
    case CfgEditorLogic::Box::OscBandCLNB: return {false, 250, 15000};
    }
    return {true, 0, 0};
}

// A normalised decimal box text (one decimal) times 10^decimals.
std::int64_t scaledOf(const QString& normalised, int decimals)
{
    return NumberText::ToScaled(normalised, decimals).value_or(0);
}

} // namespace

const QStringList& CfgEditorLogic::VlnbItems()
{
    static const QStringList items{QStringLiteral("13 V (V/R)"), QStringLiteral("18 V (H/L)")};
    return items;
}

const QStringList& CfgEditorLogic::R22kHzItems()
{
    static const QStringList items{QStringLiteral("ON"), QStringLiteral("OFF")};
    return items;
}

const QStringList& CfgEditorLogic::SatBandItems()
{
    static const QStringList items{QStringLiteral("C-Band"), QStringLiteral("Ku-Band")};
    return items;
}

const QStringList& CfgEditorLogic::LnbTaskItems()
{
    static const QStringList items{QStringLiteral("LNB ON"), QStringLiteral("LNB OFF")};
    return items;
}

const QStringList& CfgEditorLogic::FreqOptionItems()
{
    static const QStringList items{QStringLiteral("First IF (Tuning First IF Freq)"),
                                   QStringLiteral("DownLink (Tuning DL Freq)")};
    return items;
}

const QStringList& CfgEditorLogic::UnitsItems()
{
    static const QStringList items{QStringLiteral("dBuV"), QStringLiteral("dBmV"), QStringLiteral("dBm")};
    return items;
}

const QStringList& CfgEditorLogic::SoundItems()
{
    static const QStringList items{QStringLiteral("Disabled"), QStringLiteral("Enabled"),
                                   QStringLiteral("Only Warnings")};
    return items;
}

const QStringList& CfgEditorLogic::ShowBerItems()
{
    static const QStringList items{QStringLiteral("CBER (with Bar)"), QStringLiteral("VBER(with Bar)"),
                                   QStringLiteral("Both (CBER+VBER)")};
    return items;
}

const QStringList& CfgEditorLogic::ShowBer2Items()
{
    static const QStringList items{QStringLiteral("CBER (with Bar)"), QStringLiteral("LBER (with Bar)"),
                                   QStringLiteral("Both (CBER+LBER)")};
    return items;
}

QString CfgEditorLogic::CBandNoticeCaption()
{
    return QStringLiteral("HELP");
}

QString CfgEditorLogic::CBandNoticeText()
{
    return QStringLiteral("If C-band is set, spectral inversion needs to be enabled in most cases.\n"
                          "Please, check it in the detection point editor dialog.");
}

CfgEditorLogic::CfgEditorLogic(TProfile& profile, std::function<void()> markModified)
    : m_profile(profile), m_markModified(std::move(markModified))
{
}

void CfgEditorLogic::FormShow()
{
    m_form = CfgForm{};
    m_profile.BackupConfig();
    m_form = FormFromRecord(m_profile.Config());
}

CfgForm CfgEditorLogic::FormFromRecord(const ConfigRecord& r)
{
    CfgForm f;
    f.pointIndex = std::clamp(int(r.PointIndex) + 1, SelectorMin, SelectorMax);
    f.lastIndex = std::clamp(int(r.LastIndex) + 1, SelectorMin, SelectorMax);
    f.vlnb = r.VLNB == 1 ? 0 : 1;
    f.r22kHz = r.R22kHz == 1 ? 0 : 1;
    f.minDetLev = QString::number(r.MinDetLev);
    f.snrHiQ = NumberText::FromScaled(r.SNRHiQ, 1);
    f.lnbTask = r.LNBtask == 1 ? 0 : 1;
    f.oscLow = NumberText::FromScaled(r.OscLowLNB, 0);
    f.oscHigh = NumberText::FromScaled(r.OscHighLNB, 0);
    f.freqOption = r.FreqOption == 1 ? 1 : 0;
    const int dvbs = r.ShowBER & 0x03;
    const int dvbs2 = (r.ShowBER >> 2) & 0x03;
    f.showBer = dvbs == 2 ? 1 : dvbs == 3 ? 2 : 0;
    f.showBer2 = dvbs2 == 2 ? 1 : dvbs2 == 3 ? 2 : 0;
    f.units = r.Units == 1 ? 1 : r.Units == 2 ? 2 : 0;
    f.sound = r.Sound == 0 ? 0 : r.Sound == 2 ? 2 : 1;
    f.contrast = std::clamp(int(r.ContrastLCD), 0, ContrastMax);
    f.satBand = r.SatBand == CBandCode ? 0 : 1;
    f.oscBandC = NumberText::FromScaled(r.OscBandCLNB, 0);
    return f;
}

QString& CfgEditorLogic::BoxText(CfgForm& form, Box box)
{
    switch (box) {
    case Box::MinDetLev: return form.minDetLev;
    case Box::SNRHiQ: return form.snrHiQ;
    case Box::OscLowLNB: return form.oscLow;
    case Box::OscHighLNB: return form.oscHigh;
    case Box::OscBandCLNB: return form.oscBandC;
    }
    return form.minDetLev;
}

int CfgEditorLogic::UpDownStep(int position, int step)
{
    return WrappingSelector::Step(position, step, SelectorMin, SelectorMax);
}

std::optional<QString> CfgEditorLogic::NormaliseBox(Box box, const QString& text, QString* error)
{
    const BoxRule rule = ruleOf(box);
    if (rule.whole) {
        const auto v = NumberText::ToInt(text);
        if (!v) {
            if (error)
                *error = NumberText::InvalidInteger(text);
            return std::nullopt;
        }
        const std::int32_t clamped = std::clamp<std::int32_t>(*v, std::int32_t(rule.low), std::int32_t(rule.high));
        return QString::number(clamped);
    }
    const auto v = NumberText::ToDouble(text);
    if (!v) {
        if (error)
            *error = NumberText::InvalidFloat(text);
        return std::nullopt;
    }
    // The box holds its value in single precision until it is rewritten.
    const float held = float(std::clamp(*v, rule.low, rule.high));
    return NumberText::OneDecimal(double(held));
}

std::optional<QString> CfgEditorLogic::BoxExit(Box box)
{
    QString& text = BoxText(m_form, box);
    QString error;
    const auto normalised = NormaliseBox(box, text, &error);
    if (!normalised)
        return error;
    text = *normalised;
    return std::nullopt;
}

std::optional<ConfigRecord> CfgEditorLogic::ConvertForm(QString* error) const
{
    // Every box through its range rule first; nothing is written unless all pass.
    QString minDet, snr, oscLow, oscHigh, oscC;
    const std::pair<Box, QString*> boxes[] = {
        {Box::MinDetLev, &minDet}, {Box::SNRHiQ, &snr}, {Box::OscLowLNB, &oscLow},
        {Box::OscHighLNB, &oscHigh}, {Box::OscBandCLNB, &oscC}};
    CfgForm form = m_form;
    for (const auto& [box, out] : boxes) {
        const auto n = NormaliseBox(box, BoxText(form, box), error);
        if (!n)
            return std::nullopt;
        *out = *n;
    }

    ConfigRecord r = m_profile.Config();
    int first = std::clamp(m_form.pointIndex, SelectorMin, SelectorMax);
    const int last = std::clamp(m_form.lastIndex, SelectorMin, SelectorMax);
    if (first > last)
        first = last;
    r.PointIndex = std::uint8_t(first - 1);
    r.LastIndex = std::uint8_t(last - 1);
    r.VLNB = m_form.vlnb == 0 ? 1 : 2;
    r.R22kHz = m_form.r22kHz == 0 ? 1 : 0;
    r.MinDetLev = std::uint16_t(NumberText::ToInt(minDet).value_or(0));
    r.SNRHiQ = std::uint16_t(scaledOf(snr, 1));
    r.LNBtask = m_form.lnbTask == 0 ? 1 : 0;
    r.OscLowLNB = std::uint16_t(scaledOf(oscLow, 0));
    r.OscHighLNB = std::uint16_t(scaledOf(oscHigh, 0));
    r.FreqOption = m_form.freqOption == 1 ? 1 : 0;
    const int berS = (m_form.showBer >= 0 && m_form.showBer < 3) ? m_form.showBer + 1 : 0;
    const int berS2 = (m_form.showBer2 >= 0 && m_form.showBer2 < 3) ? m_form.showBer2 + 1 : 0;
    r.ShowBER = std::uint8_t(berS + 4 * berS2);
    // No selection (-1) reaches the profile's rule for Units and Sound as 1.
    r.Units = (m_form.units == 0 || m_form.units == 2) ? std::uint8_t(m_form.units) : 1;
    r.Sound = (m_form.sound == 0 || m_form.sound == 2) ? std::uint8_t(m_form.sound) : 1;
    r.ContrastLCD = std::uint8_t(std::clamp(m_form.contrast, 0, ContrastMax));
    r.SatBand = m_form.satBand == 0 ? CBandCode : 0;
    r.OscBandCLNB = std::uint16_t(scaledOf(oscC, 0));
    return r;
}

CfgEditorLogic::OkResult CfgEditorLogic::OKBtnClick(const std::function<void()>& cBandNotice)
{
    OkResult result;
    const auto r = ConvertForm(&result.error);
    if (!r)
        return result;

    m_profile.SetPointIndex(r->PointIndex);
    m_profile.SetLastIndex(r->LastIndex);
    m_profile.SetVLNB(r->VLNB);
    m_profile.SetR22kHz(r->R22kHz);
    m_profile.SetMinDetLev(r->MinDetLev);
    m_profile.SetSNRHiQ(r->SNRHiQ);
    m_profile.SetLNBtask(r->LNBtask);
    m_profile.SetOscLowLNB(r->OscLowLNB);
    m_profile.SetOscHighLNB(r->OscHighLNB);
    m_profile.SetFreqOption(r->FreqOption);
    m_profile.SetShowBER(r->ShowBER);
    m_profile.SetUnits(r->Units);
    m_profile.SetSound(r->Sound);
    m_profile.SetContrastLCD(r->ContrastLCD);
    m_profile.SetSatBand(r->SatBand);
    result.cBandNotice = r->SatBand == CBandCode;
    // Advice, not an error: OK goes on once it is closed.
    if (result.cBandNotice && cBandNotice)
        cBandNotice();
    m_profile.SetOscBandCLNB(r->OscBandCLNB);

    // The boxes show what was stored.
    m_form = FormFromRecord(m_profile.Config());
    result.accepted = true;
    if (m_markModified)
        m_markModified();
    return result;
}

void CfgEditorLogic::CancelBtnClick()
{
    m_profile.RestoreConfig();
}
