// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/det_points_logic.h"
#include "editors/ui/editor_dialog.h"

#include <functional>

class DetectedModelSource;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormError;
class TProfile;
class TRadioGroup;
class TUpDown;

// "Detection points editor": the sixteen detection points one at a time,
// with the first IF, downlink and oscillator kept consistent and the range
// check against the detected model's limits. Touching a frequency or the
// symbol rate locks the point selector until "Check" passes. Cancel, Esc and
// the close box put all sixteen points back as they were at the opening.
class TDetPointsDlg : public EditorDialog {
    Q_OBJECT
public:
    TDetPointsDlg(QWidget* parent, TProfile& profile, const DetectedModelSource& models, TFormError& formError,
                  std::function<void()> markModified);

    DetPointsLogic& Logic() { return m_logic; }

    // Where "Export points..." writes, asked with the file dialog unless set
    // (tests); an empty answer writes nothing.
    std::function<QString(const QString& suggested)> askExportFile;

    // The next opening goes straight on to "Import transponders..." (Edit >
    // Import transponders... of the main window).
    void ImportOnNextOpening() { m_importOnOpening = true; }

public slots:
    void OKBtnClick() override;
    void CheckBtnClick();
    // "Import transponders...": the shown point is stored as a move stores
    // it, the chosen transponders fill points, and the first one filled is
    // shown. Cancel of the editor undoes it as any edit.
    void ImportTranspondersClick();
    // "Export points...": the sixteen points as a DVBv5 channel file.
    void ExportPointsClick();

protected:
    void FormShow() override;
    void CancelBtnClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpDown1Click(int step);
    void R22kHzGroupClick();
    void TypedBoxEdited();
    void TypedBoxExit(QLineEdit* edit);
    void KeepFocus(QLineEdit* edit);
    void DisableCheck();
    void DVBChange();
    void ConstChange();
    void ShowNotices(const DetPointsLogic::Notices& notices);
    void ReadControls();
    void WriteControls();
    QLineEdit* AddBox(const QString& name, int maxLength);

    DetPointsLogic m_logic;
    TFormError& m_formError;
    bool m_writing = false;
    bool m_keepingFocus = false;
    bool m_importOnOpening = false;

    QLabel* m_label1;
    QLineEdit* m_edMPIndex;
    TUpDown* m_upDown1;
    QPushButton* m_checkBtn;
    TRadioGroup* m_vlnbGroup;
    TRadioGroup* m_r22kHzGroup;
    QLineEdit* m_oscFreq;
    QLineEdit* m_edFreqMHz;
    QLineEdit* m_edFreqDLMHz;
    QLineEdit* m_edSymRate;
    QCheckBox* m_specInvCBox;
    QComboBox* m_dvb;
    QComboBox* m_const;
    QComboBox* m_codeRateCBox;
    QLineEdit* m_edName;
    QPushButton* m_importBtn;
    QPushButton* m_exportBtn;
};
