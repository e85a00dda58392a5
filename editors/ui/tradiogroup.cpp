// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tradiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

TRadioGroup::TRadioGroup(const QString& name, const QString& title, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(title, parent), m_buttons(new QButtonGroup(this))
{
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(name + QStringLiteral("Item%1").arg(i));
        m_buttons->addButton(b, i);
        m_items << b;
        grid->addWidget(b, i / columns, i % columns);
    }
    connect(m_buttons, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
    KeepTabStopOnChoice();
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < m_items.size()) {
        m_items[index]->setChecked(true);
    } else {
        // No item: lift exclusivity for a moment so every button can be cleared.
        m_buttons->setExclusive(false);
        for (QRadioButton* b : m_items)
            b->setChecked(false);
        m_buttons->setExclusive(true);
    }
    KeepTabStopOnChoice();
}

void TRadioGroup::KeepTabStopOnChoice()
{
    // The buttons move the group's one tab stop only when the user focuses
    // one of them; a choice made by the program moves it here.
    const int stop = std::max(0, ItemIndex());
    for (int i = 0; i < m_items.size(); ++i) {
        QRadioButton* b = m_items[i];
        const int policy = i == stop ? (b->focusPolicy() | Qt::TabFocus) : (b->focusPolicy() & ~Qt::TabFocus);
        b->setFocusPolicy(Qt::FocusPolicy(policy));
    }
}

QRadioButton* TRadioGroup::Item(int index) const
{
    return m_items.value(index);
}
