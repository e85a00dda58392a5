// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/status_bar_panel.h"

#include <QResizeEvent>

namespace {
constexpr int SmallestWidth = 24;
}

StatusBarPanel::StatusBarPanel(int preferredWidth, QWidget* parent)
    : QLabel(parent),
      m_preferredWidth(preferredWidth)
{
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumWidth(SmallestWidth);
    setMaximumWidth(preferredWidth);
}

void StatusBarPanel::SetFullText(const QString& text)
{
    m_fullText = text;
    setProperty("fullText", text);
    Elide();
}

QSize StatusBarPanel::sizeHint() const
{
    return QSize(m_preferredWidth, QLabel::sizeHint().height());
}

QSize StatusBarPanel::minimumSizeHint() const
{
    return QSize(SmallestWidth, QLabel::minimumSizeHint().height());
}

void StatusBarPanel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void StatusBarPanel::Elide()
{
    const int room = contentsRect().width() - 2 * margin() - 4;
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, qMax(room, 8)));
}
