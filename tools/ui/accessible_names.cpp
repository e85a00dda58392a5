// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/accessible_names.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace {

QString Readable(QString text)
{
    // "&&" stays one "&", a lone "&" marks the mnemonic.
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

} // namespace

void NameControlsByLabels(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (buddy && buddy->accessibleName().isEmpty() && !Readable(label->text()).isEmpty())
            buddy->setAccessibleName(Readable(label->text()));
    }
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->accessibleName().isEmpty() || qobject_cast<QLabel*>(w) || w->toolTip().isEmpty())
            continue;
        // A button says its own text; any other control takes its tool tip.
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
            continue;
        if (w->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(w))
            w->setAccessibleName(Readable(w->toolTip()));
    }
}
