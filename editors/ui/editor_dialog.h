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
//
// Choices of the three editors where the behaviour was open:
// - OK applies each box's range rule as leaving it would (nothing unclamped,
//   nothing above 65535 reaches a 16-bit field), and converts every box
//   before writing any field: a bad text shows its message, the record stays
//   as it was and the dialog stays open.
// - A symbol rate is checked against what the 16-bit field holds (0..65535)
//   when no model limit applies; a failure shows the error window like any
//   other range failure.
// - Esc and the window's close box act as Cancel in all three editors
//   (reject() restores the backup), so nothing half-stored stays.
// - Leaving a configuration box for the Cancel button does not run its range
//   rule (no message for a box about to be thrown away), nor for OK (which
//   runs every rule itself: one message, not two); switching windows is not
//   leaving a box, nor entering one for the index lock. A box whose text is
//   not a number keeps the focus after its message, its text selected.
// - The messages editor's stored-text box is disabled on silver with black
//   text (the disabled grey does not read on silver); the ruler's text is
//   indented to start exactly where the boxes' text starts.
// - Number boxes never raise a message while the user types. The detection
//   points editor's frequency box follows the other one on every keystroke
//   that leaves a number; a half-typed text ("", "-", ",") waits. Leaving
//   the box (not for Cancel, OK or Check, which apply the rule themselves),
//   the radio group, Check, OK and a move apply the rule: an empty box
//   becomes "0", any other text that is not a number shows its message and
//   keeps the focus. A negative number stays as typed (the range check
//   refuses it): nothing typed is ever turned into another number (the old
//   "sorts before 0" rule with the box's length limit stored 1450,0 for a
//   typed 1450,5).
// - With no model detected, a symbol rate beyond the 16-bit field shows
//   "Symbol rate out of range: 0 - 65535 (no equipment detected yet)"
//   instead of the error window, whose text lists the KESTRALIN limits.
// - The messages editor's index box moves to a typed index (Enter, leaving
//   the box, a click that takes no focus such as on a locked message's box,
//   or the password button) as the arrows do, and Enter there does not press
//   OK; a locked message is never written, whatever the box holds; the
//   edited box takes only Latin-1 characters (Latin1Validator) within
//   MaxLen, and the point name box likewise.
// - A box's length limit holds for typing only: a computed value longer than
//   it (a negative first IF) is shown whole rather than cut.
// - A detection point is stored only when both of its boxes convert and fit
//   their fields (first IF 0..4294967295 kHz, symbol rate 0..65535): a
//   negative or oversized value is refused with the conversion message and
//   nothing of the point is written, rather than wrapping round into the
//   unsigned field. The range check compares the first IF as a whole number,
//   so no oversized value wraps into the range either.
// - The C-band notice at OK is a message box without an owner window; the
//   conversion messages belong to their dialog.
// - The password dialog's key preview takes Ctrl+Enter, or any key whose
//   text is a line feed, and checks the password without closing.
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
