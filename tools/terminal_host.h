// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// What the terminal needs of the main window. The callbacks are called on
// the thread that runs the terminal; the window's side marshals them.
struct TerminalHost {
    std::function<void(const QString& line)> log;       // append one log line
    bool detected = false;                              // equipment found in this run
    QString detectedPortName;                           // text of status panel 2
    // A message box with the stop icon; returns when the user has closed it.
    std::function<void(const QString& text, const QString& caption)> showStop;
};
