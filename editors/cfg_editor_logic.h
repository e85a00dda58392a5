// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/tprofile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the configuration editor's controls hold, widget-free: selector
// positions, radio and list positions (-1 = none), the texts of the boxes.
struct CfgForm {
    int pointIndex = 1;      // UpDown1, 1..16
    int lastIndex = 1;       // UpDown2, 1..16
    int vlnb = 0;            // VLNBGroup: 0 "13 V (V/R)", 1 "18 V (H/L)"
    int r22kHz = 0;          // R22kHzGroup: 0 "ON", 1 "OFF"
    QString minDetLev;       // EdMinDetLev
    QString snrHiQ;          // EdSNRHiQ
    int satBand = 1;         // SatBand: 0 "C-Band", 1 "Ku-Band"
    QString oscBandC;        // OscBandCLNB
    QString oscLow;          // OscLowLNB
    QString oscHigh;         // OscHighLNB
    int lnbTask = 0;         // LNBtask: 0 "LNB ON", 1 "LNB OFF"
    int freqOption = 0;      // DL: 0 "First IF (...)", 1 "DownLink (...)"
    int units = 1;           // Units list position
    int sound = 1;           // Sound list position
    int showBer = 0;         // ShowBER list position
    int showBer2 = 0;        // ShowBER2 list position
    int contrast = 0;        // ContrastLCD, 0..15

    bool operator==(const CfgForm&) const = default;
};

// The configuration editor without its widgets: the opening map, the range
// rules of the boxes and the write-back at OK. OK brings every box into its
// range as leaving it would, and converts all of them before any field is
// written, so a bad text leaves the record as it was.
class CfgEditorLogic {
public:
    enum class Box { MinDetLev, SNRHiQ, OscLowLNB, OscHighLNB, OscBandCLNB };

    static constexpr int SelectorMin = 1;
    static constexpr int SelectorMax = 16;
    static constexpr int ContrastMax = 15;
    static constexpr int OscBoxMaxLength = 7;
    static constexpr int CBandCode = 170;

    static const QStringList& VlnbItems();
    static const QStringList& R22kHzItems();
    static const QStringList& SatBandItems();
    static const QStringList& LnbTaskItems();
    static const QStringList& FreqOptionItems();
    static const QStringList& UnitsItems();
    static const QStringList& SoundItems();
    static const QStringList& ShowBerItems();
    static const QStringList& ShowBer2Items();

    static QString CBandNoticeCaption();
    static QString CBandNoticeText();

    CfgEditorLogic(TProfile& profile, std::function<void()> markModified);

    CfgForm& Form() { return m_form; }
    const CfgForm& Form() const { return m_form; }

    // Start of every opening: reset the controls, back the record up, show it.
    void FormShow();

    // The arrows of a selector: the next position, wrapping within 1..16.
    static int UpDownStep(int position, int step);

    // A box lost the focus: its text brought into range and rewritten.
    // Returns the conversion message when the text is not a number (the box
    // keeps its text then).
    std::optional<QString> BoxExit(Box box);
    static std::optional<QString> NormaliseBox(Box box, const QString& text, QString* error);

    // The text of a box in the form.
    static QString& BoxText(CfgForm& form, Box box);

    bool OscLowHighEnabled() const { return m_form.satBand != 0; }
    bool OscBandCEnabled() const { return m_form.satBand == 0; }

    // Converts every control, then writes the record and marks the profile
    // modified. On a bad text: not accepted, the conversion message, and the
    // record untouched. With "C-Band" chosen, cBandNotice runs (and must
    // return) before the C-band oscillator is written.
    struct OkResult {
        bool accepted = false;
        bool cBandNotice = false;
        QString error;
    };
    OkResult OKBtnClick(const std::function<void()>& cBandNotice = {});
    // The record as OK would write it, or the conversion message.
    std::optional<ConfigRecord> ConvertForm(QString* error) const;

    void CancelBtnClick();

    static CfgForm FormFromRecord(const ConfigRecord& record);

private:
    TProfile& m_profile;
    std::function<void()> m_markModified;
    CfgForm m_form;
};
