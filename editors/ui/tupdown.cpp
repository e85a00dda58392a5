// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tupdown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Room around the arrows for the focus frame.
constexpr int FocusFrameMargin = 2;

} // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(FocusFrameMargin, FocusFrameMargin, FocusFrameMargin, FocusFrameMargin);
    layout->setSpacing(0);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        b->setFixedSize(18, 12);
        layout->addWidget(b);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_up->setObjectName(QStringLiteral("UpButton"));
    m_up->setAccessibleName(tr("Next"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setObjectName(QStringLiteral("DownButton"));
    m_down->setAccessibleName(tr("Previous"));
    connect(m_up, &QToolButton::clicked, this, [this] { emit Stepped(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit Stepped(-1); });
}

void TUpDown::SetAssociate(QLineEdit* box)
{
    if (m_associate)
        m_associate->removeEventFilter(this);
    m_associate = box;
    if (m_associate)
        m_associate->installEventFilter(this);
}

int TUpDown::StepOf(const QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return 0;
    if (event->key() == Qt::Key_Up)
        return +1;
    if (event->key() == Qt::Key_Down)
        return -1;
    return 0;
}

void TUpDown::keyPressEvent(QKeyEvent* event)
{
    if (const int step = StepOf(event)) {
        emit Stepped(step);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_associate && event->type() == QEvent::KeyPress) {
        if (const int step = StepOf(static_cast<QKeyEvent*>(event))) {
            // A locked selector does not move, whichever way it is asked.
            if (isEnabled())
                emit Stepped(step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
