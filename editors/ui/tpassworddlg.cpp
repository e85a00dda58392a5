// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tpassworddlg.h"

#include "editors/service_password.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget* parent)
    : EditorDialog(parent, QStringLiteral("PasswordDlg"), QStringLiteral("Password"))
    , m_label(new QLabel(QStringLiteral("Enter service password:"), this))
    , m_passwordEdit(new QLineEdit(this))
{
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setBuddy(m_passwordEdit);
    m_passwordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_passwordEdit->installEventFilter(this);

    auto* entry = new QVBoxLayout;
    entry->addWidget(m_label);
    entry->addWidget(m_passwordEdit);
    LayOut({entry});
}

void TPasswordDlg::FormShow()
{
    m_passwordEdit->clear();
    m_passwordEdit->setFocus(Qt::OtherFocusReason);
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

bool TPasswordDlg::FormKeyPress(const QKeyEvent* event)
{
    // Ctrl+Enter types a line feed; so may other keys, taken by their text.
    const bool ctrlEnter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                           && (event->modifiers() & Qt::ControlModifier);
    if (!ctrlEnter && event->text() != QLatin1String("\n"))
        return false;
    CheckPassword();
    return true;
}

void TPasswordDlg::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyPress(event))
        return;
    EditorDialog::keyPressEvent(event);
}

bool TPasswordDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_passwordEdit && event->type() == QEvent::KeyPress
        && FormKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return EditorDialog::eventFilter(watched, event);
}

void TPasswordDlg::done(int result)
{
    // The typed secret does not stay in the window between runs.
    m_passwordEdit->clear();
    EditorDialog::done(result);
}
