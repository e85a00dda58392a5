// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <initializer_list>

class QLayout;
class QPushButton;
class QShowEvent;

// What the editors' modal dialogs share: the form name and caption, a fixed
// size, centred on the screen, an "OK" button (default, Enter) and a
// "Cancel" button (Esc) in a row at the bottom, FormShow at the start of
// every modal run, and Cancel, Esc and the window's close box all running
// CancelBtnClick before the dialog closes with result Cancel.
class EditorDialog : public QDialog {
    Q_OBJECT
public:
    EditorDialog(QWidget* parent, const QString& formName, const QString& caption);

    QPushButton* OKBtn() const { return m_okBtn; }
    QPushButton* CancelBtn() const { return m_cancelBtn; }

    void reject() override;

protected:
    virtual void FormShow() = 0;
    virtual void OKBtnClick() = 0;
    // Cancel before the dialog closes: puts back what the dialog changed.
    virtual void CancelBtnClick() = 0;

    // The parts top to bottom above the button row, at a fixed size.
    void LayOut(std::initializer_list<QLayout*> parts);
    void showEvent(QShowEvent* event) override;

    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;

private:
    void CentreOnScreen();
};
