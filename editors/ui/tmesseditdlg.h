// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/mess_edit_logic.h"
#include "editors/ui/editor_dialog.h"

#include <functional>

class QLabel;
class QMouseEvent;
class QLineEdit;
class QToolButton;
class TPasswordDlg;
class TProfile;
class TUpDown;

// "Text messages editor": the 52 LCD messages, one at a time; messages above
// the access level set by the service password are shown but locked. Cancel,
// Esc and the close box put every text back as it was at the opening.
class TMessEditDlg : public EditorDialog {
    Q_OBJECT
public:
    TMessEditDlg(QWidget* parent, TProfile& profile, TPasswordDlg& passwordDlg, std::function<void()> markModified);

    MessEditLogic& Logic() { return m_logic; }

public slots:
    void OKBtnClick() override;
    void RestoreButtonClick();
    void SpeedButton1Click();
    void SetAccessLevel(int level);

protected:
    void FormShow() override;
    void CancelBtnClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void UpDown1Click(int step);
    void Edit1Finished();
    void WriteControls();
    void AlignRuler();

    MessEditLogic m_logic;
    TPasswordDlg& m_passwordDlg;

    QLabel* m_label1;
    QLineEdit* m_edit1;
    TUpDown* m_upDown1;
    QLabel* m_label2;
    QLineEdit* m_messageNoEdit;
    QLabel* m_staticText1;
    QLabel* m_label3;
    QLineEdit* m_messageEdit;
    QToolButton* m_restoreButton;
    QToolButton* m_speedButton1;
};
