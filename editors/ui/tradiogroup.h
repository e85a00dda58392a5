// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A framed group of radio buttons in columns, with the chosen item's
// position (-1 = none). Tab comes into the group on the chosen item (the
// first when none is), and the arrow keys move between the items.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& name, const QString& title, const QStringList& items, int columns,
                QWidget* parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);  // no Clicked signal
    QRadioButton* Item(int index) const;
    int Count() const { return int(m_items.size()); }

signals:
    // The user chose an item.
    void Clicked(int index);

private:
    void KeepTabStopOnChoice();

    QButtonGroup* m_buttons;
    QList<QRadioButton*> m_items;
};
