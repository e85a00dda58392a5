// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/send_selected_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SendSelectedDialog::SendSelectedDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SendSelectedDialog"));
    setWindowTitle(QStringLiteral("Send selected"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Send the data lines of:"), this);
    label->setMinimumWidth(260); // room for the caption
    layout->addWidget(label);
    const auto check = [this, layout](const char* name, const char* text) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &SendSelectedDialog::UpdateSendButton);
        layout->addWidget(box);
        return box;
    };
    m_config = check("ConfigCheck", "&Configuration");
    m_points = check("PointsCheck", "&Detection points");
    m_messages = check("MessagesCheck", "&Text messages");
    auto* buttons = new QDialogButtonBox(this);
    m_send = buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
    m_send->setObjectName(QStringLiteral("SendBtn"));
    m_send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

ProfileBlocks SendSelectedDialog::Blocks() const
{
    return {m_config->isChecked(), m_points->isChecked(), m_messages->isChecked()};
}

void SendSelectedDialog::SetBlocks(ProfileBlocks blocks)
{
    m_config->setChecked(blocks.config);
    m_points->setChecked(blocks.points);
    m_messages->setChecked(blocks.messages);
}

void SendSelectedDialog::showEvent(QShowEvent* event)
{
    SetBlocks(ProfileBlocks::All());
    m_config->setFocus();
    QDialog::showEvent(event);
}

void SendSelectedDialog::UpdateSendButton()
{
    m_send->setEnabled(!Blocks().IsEmpty());
}
