#include "editors/ui/tpassworddlg.h"

#include "editors/service_password.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget* parent)
    : QDialog(parent)
    , m_label(new QLabel(QStringLiteral("Enter service password:"), this))
    , m_passwordEdit(new QLineEdit(this))
    , m_okBtn(new QPushButton(QStringLiteral("OK"), this))
    , m_cancelBtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);

    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setBuddy(m_passwordEdit);
    m_passwordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_passwordEdit->installEventFilter(this);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setDefault(true);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    m_cancelBtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_passwordEdit);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_okBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &TPasswordDlg::reject);
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_passwordEdit->clear();
        m_passwordEdit->setFocus(Qt::OtherFocusReason);
    }
}

void TPasswordDlg::OKBtnClick()
{
    CheckPassword();
    accept();
}

void TPasswordDlg::CheckPassword()
{
    emit AccessLevelChecked(ServicePassword::CheckPassword(m_passwordEdit->text()));
}

bool TPasswordDlg::IsLineFeed(const QKeyEvent* event)
{
    // Ctrl+Enter types a line feed.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() & Qt::ControlModifier);
}

void TPasswordDlg::keyPressEvent(QKeyEvent* event)
{
    if (IsLineFeed(event)) {
        CheckPassword();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPasswordDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_passwordEdit && event->type() == QEvent::KeyPress
        && IsLineFeed(static_cast<QKeyEvent*>(event))) {
        CheckPassword();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPasswordDlg::done(int result)
{
    // The typed secret does not stay in the window between runs.
    m_passwordEdit->clear();
    QDialog::done(result);
}
