// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/terminal_window.h"

#include "base/thread_handoff.h"

#include "tools/terminal_utility.h"
#include "tools/ui/console_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

TerminalWindow::TerminalWindow(Console& console, QWidget* parent)
    : QWidget(parent, Qt::Window), m_console(console), m_screen(new ConsoleWidget(console, this))
{
    setWindowTitle(QStringLiteral("Tools Terminal"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_screen, &ConsoleWidget::ConsoleAllocated, this, [this] {
        PlaceOnScreen();
        show();
        raise();
        activateWindow();
        m_screen->setFocus();
    });
    connect(m_screen, &ConsoleWidget::ConsoleFreed, this, &QWidget::hide);
}

// In the middle of the screen of the window that opened it, frame and all,
// so that no part of the console is off the screen.
void TerminalWindow::PlaceOnScreen()
{
    adjustSize();
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* shown = owner ? owner->screen() : screen();
    if (!shown)
        return;
    const QRect room = shown->availableGeometry();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize outer = size() + QSize(0, titleBar);
    QPoint at = room.center() - QPoint(outer.width() / 2, outer.height() / 2);
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    move(at); // a window's position is its frame's
}

void TerminalWindow::closeEvent(QCloseEvent* event)
{
    if (m_console.IsAllocated()) {
        // The run ends and frees the console, which hides the window.
        m_console.RequestClose();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TerminalWindow::RunSession(const TerminalHost& host, QWidget* parent)
{
    Console console;
    TerminalWindow window(console, parent);
    QObject* gui = QCoreApplication::instance();

    TerminalHost marshalled = host;
    marshalled.log = [gui, log = host.log](const QString& line) {
        if (log)
            ThreadHandOff::Queue(gui, [log, line] { log(line); });
    };
    QPointer<TerminalWindow> owner(&window);
    marshalled.showStop = [gui, owner](const QString& text, const QString& caption) {
        const auto show = [owner, text, caption] {
            QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                            owner && owner->isVisible() ? owner.data() : nullptr);
            box.exec();
        };
        ThreadHandOff::Ask(gui, show);
    };

    TerminalUtility terminal(marshalled, console);
    QEventLoop loop;
    std::thread worker([&terminal, &loop] {
        terminal.Run();
        ThreadHandOff::Queue(&loop, [&loop] { loop.quit(); });
    });
    loop.exec();
    worker.join();
    window.hide();
    terminal.SaveSettings();
}
