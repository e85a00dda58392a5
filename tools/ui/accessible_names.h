// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Gives every control of window that has no accessible name of its own the
// text of the label it is the buddy of ("&Last detection point index: "
// reads "Last detection point index"), else its tool tip, so that a screen
// reader names it. Qt finds a buddy label only among the control's siblings;
// this finds it anywhere in the window.
void NameControlsByLabels(QWidget& window);
