// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/editor_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

EditorDialog::EditorDialog(QWidget* parent, const QString& formName, const QString& caption)
    : QDialog(parent)
    , m_okBtn(new QPushButton(QStringLiteral("OK"), this))
    , m_cancelBtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(formName);
    setWindowTitle(caption);
    setModal(true);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setDefault(true);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    m_cancelBtn->setAutoDefault(false);
    connect(m_okBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, &EditorDialog::reject);
}

void EditorDialog::LayOut(std::initializer_list<QLayout*> parts)
{
    auto* layout = new QVBoxLayout(this);
    for (QLayout* part : parts)
        layout->addLayout(part);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void EditorDialog::reject()
{
    CancelBtnClick();
    QDialog::reject();
}

void EditorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnScreen();
    FormShow();
}

void EditorDialog::CentreOnScreen()
{
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    // A dialog larger than the screen keeps its title bar on it.
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    move(frame.topLeft());
}
