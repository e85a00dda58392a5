// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/scratch_find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ScratchFindDialog::ScratchFindDialog(QWidget* parent)
    : QDialog(parent),
      m_text(new QLineEdit(this)),
      m_wholeWord(new QCheckBox(tr("Match &whole word only"), this)),
      m_matchCase(new QCheckBox(tr("Match &case"), this)),
      m_findButton(new QPushButton(tr("&Find Next"), this))
{
    setWindowTitle(tr("Find"));
    setModal(false);
    auto* label = new QLabel(tr("Fi&nd what:"), this);
    label->setBuddy(m_text);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    buttons->addButton(m_findButton, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_findButton->setDefault(true);
    m_findButton->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_text, 0, 1);
    layout->addWidget(m_wholeWord, 1, 0, 1, 2);
    layout->addWidget(m_matchCase, 2, 0, 1, 2);
    layout->addWidget(buttons, 0, 2, 3, 1);

    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_findButton->setEnabled(!text.isEmpty()); });
    connect(m_findButton, &QPushButton::clicked, this, &ScratchFindDialog::Find);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ScratchFindDialog::FindText() const
{
    return m_text->text();
}

bool ScratchFindDialog::WholeWord() const
{
    return m_wholeWord->isChecked();
}

bool ScratchFindDialog::MatchCase() const
{
    return m_matchCase->isChecked();
}

void ScratchFindDialog::SetFindText(const QString& text)
{
    m_text->setText(text);
}

void ScratchFindDialog::SetWholeWord(bool on)
{
    m_wholeWord->setChecked(on);
}

void ScratchFindDialog::SetMatchCase(bool on)
{
    m_matchCase->setChecked(on);
}
