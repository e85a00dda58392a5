// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

// Test support: answers the modal windows that a dialog under test opens
// (message boxes, the error window, the password dialog) and records them.
class ModalWatcher : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString className;
        QString title;
        QString text;   // a message box's text
        int icon = 0;   // a message box's icon
        bool owned = false;  // shown with an owner window
    };
    // What to do with a window; return true when it has been closed.
    using Handler = std::function<bool(QWidget*)>;

    // The dialog under test itself (and its parents) are never answered.
    explicit ModalWatcher(QWidget* underTest);

    // A handler for windows of one class; others are closed with OK.
    void On(const QString& className, Handler handler);

    const std::vector<Seen>& SeenWindows() const { return m_seen; }
    void Clear() { m_seen.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Poll();

    QWidget* m_underTest;
    QTimer m_timer;
    std::vector<Seen> m_seen;
    std::vector<std::pair<QString, Handler>> m_handlers;
};
