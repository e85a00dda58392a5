// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/console.h"
#include "tools/terminal_host.h"

#include <QWidget>

class ConsoleWidget;

// The console window of the terminal utility: shown while its console is
// allocated; closing it ends the run as Alt+Q does.
class TerminalWindow : public QWidget {
    Q_OBJECT

public:
    explicit TerminalWindow(Console& console, QWidget* parent = nullptr);

    ConsoleWidget* Screen() const { return m_screen; }
    // Centred on the screen of the window that opens it, never partly off it.
    void PlaceOnScreen();

    // What the main window's launcher runs between its two log lines: create
    // the terminal, run it (on a worker thread, this window modal meanwhile),
    // save its settings and delete it.
    static void RunSession(const TerminalHost& host, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Console& m_console;
    ConsoleWidget* m_screen;
};
