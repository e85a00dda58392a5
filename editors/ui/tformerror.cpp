// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/tformerror.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

QStringList TFormError::Lines()
{
    return {
        QStringLiteral("Out of range. Please, review values:"),
        QStringLiteral("- IF Frecuency: 950MHz - 2.150MHz"),
        QStringLiteral("- Symbol Rate for \"KESTRALIN\" (DVB-S): 2.000 - 45.000"),
        QStringLiteral("- Symbol Rate for \"KESTRALIN\" (DVB-S2 and 8PSK): 2.000 - 30.000"),
        QStringLiteral("- Symbol Rate for \"KESTRALIN\" (DVB-S2 and QPSK): 2.000 - 33.000"),
        QStringLiteral("- Symbol Rate for \"KESTRALIN+\": 45.000"),
    };
}

TFormError::TFormError(QWidget* parent)
    : QDialog(parent), m_buttonOk(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("FormError"));
    setWindowTitle(QStringLiteral("Error"));
    setModal(true);
    resize(385, 220);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Configuration Error"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupLayout = new QVBoxLayout(group);
    const QStringList lines = Lines();
    for (int i = 0; i < lines.size(); ++i) {
        auto* label = new QLabel(lines[i], group);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->installEventFilter(this);
        groupLayout->addWidget(label);
    }
    group->installEventFilter(this);
    layout->addWidget(group);

    m_buttonOk->setObjectName(QStringLiteral("ButtonOk"));
    m_buttonOk->setDefault(true);
    layout->addWidget(m_buttonOk, 0, Qt::AlignHCenter);
    connect(m_buttonOk, &QPushButton::clicked, this, &TFormError::ButtonOkClick);
}

void TFormError::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        ButtonOkClick();
        return;
    }
    QDialog::mousePressEvent(event);
}

bool TFormError::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ButtonOkClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
