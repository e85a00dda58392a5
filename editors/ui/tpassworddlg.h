#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Password": the service password that sets the messages editor's access
// level. The typed text is echoed as "*", checked against the salted hashes
// of the settings, and cleared again as soon as it has been checked.
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    QLineEdit* PasswordEdit() const { return m_passwordEdit; }

public slots:
    void OKBtnClick();
    void CheckPassword();

signals:
    // The level the typed password gives (0 for a wrong one).
    void AccessLevelChecked(int level);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    static bool IsLineFeed(const QKeyEvent* event);

    QLabel* m_label;
    QLineEdit* m_passwordEdit;
    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;
};
