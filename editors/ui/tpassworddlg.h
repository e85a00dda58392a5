// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/ui/editor_dialog.h"

class QKeyEvent;
class QLabel;
class QLineEdit;

// "Password": the service password that sets the messages editor's access
// level. The typed text is echoed as "*", checked against the salted hashes
// of the settings, and cleared again as soon as the dialog closes. Cancel
// checks nothing.
class TPasswordDlg : public EditorDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    QLineEdit* PasswordEdit() const { return m_passwordEdit; }

public slots:
    void OKBtnClick() override;
    void CheckPassword();

signals:
    // The level the typed password gives (0 for a wrong one).
    void AccessLevelChecked(int level);

protected:
    void FormShow() override;
    void CancelBtnClick() override {}
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // Key preview: a line feed (Ctrl+Enter) checks the password and the
    // dialog stays open. True when the key was taken.
    bool FormKeyPress(const QKeyEvent* event);

    QLabel* m_label;
    QLineEdit* m_passwordEdit;
};
