#include "editors/ui/tupdown.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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

void TUpDown::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up) {
        emit Stepped(+1);
        return;
    }
    if (event->key() == Qt::Key_Down) {
        emit Stepped(-1);
        return;
    }
    QWidget::keyPressEvent(event);
}
