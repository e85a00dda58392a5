// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/modal_watcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>

ModalWatcher::ModalWatcher(QWidget* underTest) : m_underTest(underTest)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::Poll);
    m_timer.start(5);
}

void ModalWatcher::On(const QString& className, Handler handler)
{
    m_handlers.emplace_back(className, std::move(handler));
}

void ModalWatcher::Poll()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == m_underTest || !w->isVisible())
        return;
    // Answer each window once; it may take a moment to go away.
    if (w->property("modalWatcherSeen").toBool())
        return;
    w->setProperty("modalWatcherSeen", true);
    w->installEventFilter(this);

    Seen seen;
    seen.className = QString::fromLatin1(w->metaObject()->className());
    seen.title = w->windowTitle();
    seen.owned = w->parentWidget() != nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        seen.text = box->text();
        seen.icon = int(box->icon());
    }
    m_seen.push_back(seen);

    for (const auto& [name, handler] : m_handlers) {
        if (name == seen.className && handler(w))
            return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        box->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->accept();
    }
}

bool ModalWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // A window shown again (the same error window) is answered again.
    if (event->type() == QEvent::Hide)
        watched->setProperty("modalWatcherSeen", false);
    return QObject::eventFilter(watched, event);
}
