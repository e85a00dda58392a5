#include "tools/ui/terminal_window.h"

#include "tools/terminal_utility.h"
#include "tools/ui/console_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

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
        show();
        raise();
        activateWindow();
        m_screen->setFocus();
    });
    connect(m_screen, &ConsoleWidget::ConsoleFreed, this, &QWidget::hide);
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
            QMetaObject::invokeMethod(gui, [log, line] { log(line); }, Qt::QueuedConnection);
    };
    QPointer<TerminalWindow> owner(&window);
    marshalled.showStop = [gui, owner](const QString& text, const QString& caption) {
        const auto show = [owner, text, caption] {
            QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                            owner && owner->isVisible() ? owner.data() : nullptr);
            box.exec();
        };
        if (QThread::currentThread() == gui->thread())
            show();
        else
            QMetaObject::invokeMethod(gui, show, Qt::BlockingQueuedConnection);
    };

    TerminalUtility terminal(marshalled, console);
    QEventLoop loop;
    std::thread worker([&terminal, &loop] {
        terminal.Run();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    window.hide();
    terminal.SaveSettings();
}
