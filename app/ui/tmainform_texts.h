// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's own texts, shared by its source files.
namespace MainFormText {

// The progress text; once the window has been asked to close, it says what
// happens when the transfer ends.
inline constexpr char ProgressFormat[] = "line %v of %m";
inline constexpr char ClosingProgressFormat[] = "line %v of %m, then closing";
inline constexpr char ClosingMessage[] = "Kestralin closes when the transfer with the equipment has ended.";
inline constexpr int StatusMessageMs = 15000; // how long a transfer's result stays in the status bar

} // namespace MainFormText
