// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/cfg_editor_logic.h"
#include "editors/ui/editor_dialog.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class TProfile;
class TRadioGroup;
class TUpDown;

// "Configuration editor": edits the profile's configuration record. Boxes
// are brought into range when they lose the focus and again at OK (a box
// whose text is not a number says so and keeps the focus); OK
// writes the record (all boxes converted first), Cancel, Esc and the close
// box put it back as it was at the opening.
class TCfgEditorDlg : public EditorDialog {
    Q_OBJECT
public:
    TCfgEditorDlg(QWidget* parent, TProfile& profile, std::function<void()> markModified);

    CfgEditorLogic& Logic() { return m_logic; }

public slots:
    void OKBtnClick() override;

protected:
    void FormShow() override;
    void CancelBtnClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpDown1Click(int step);
    void UpDown2Click(int step);
    void SatBandClick();
    // A box lost the focus: its value brought into range.
    void EdMinDetLevExit();
    void EdSNRHiQExit();
    void EdOscLowLNBExit();
    void EdOscHighLNBExit();
    void OscBandCLNBExit();
    void BoxExit(CfgEditorLogic::Box box, QLineEdit* edit);
    void ReadControls();
    void WriteControls();
    void ShowBandBoxes();
    QLabel* AddLabel(const QString& name, const QString& text);
    QLineEdit* AddBox(const QString& name, const QString& hint, int maxLength);
    QComboBox* AddList(const QString& name, const QStringList& items, const QString& hint);

    CfgEditorLogic m_logic;
    bool m_keepingFocus = false;  // giving the focus back to a box with a bad text

    QLabel* m_label1;
    QLineEdit* m_edPointIndex;
    TUpDown* m_upDown1;
    QLabel* m_label2;
    QLineEdit* m_edLastIndex;
    TUpDown* m_upDown2;
    TRadioGroup* m_vlnbGroup;
    TRadioGroup* m_r22kHzGroup;
    QLineEdit* m_edMinDetLev;
    QLineEdit* m_edSNRHiQ;
    TRadioGroup* m_satBand;
    QLineEdit* m_oscBandCLNB;
    QLineEdit* m_oscLowLNB;
    QLineEdit* m_oscHighLNB;
    TRadioGroup* m_lnbTask;
    TRadioGroup* m_dl;
    QComboBox* m_units;
    QComboBox* m_sound;
    QComboBox* m_showBER;
    QSlider* m_contrastLCD;
    QComboBox* m_showBER2;
};
