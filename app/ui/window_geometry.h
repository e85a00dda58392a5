// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QRect>

#include <optional>

class QWidget;

// A window's size and place from one run to the next, kept in the form
// QWidget::saveGeometry writes. Qt's own restoreGeometry refuses a geometry
// saved on a screen of another width (a start with QT_SCALE_FACTOR=1.5 sees
// the same screen two thirds as wide) and the window would open at its first
// size; here the saved place is moved and shrunk onto the screen instead.
struct SavedPlacement {
    QRect normal;          // the window's normal geometry, frame not included
    bool maximized = false;
    bool fullScreen = false;
};

// The placement in saveGeometry's bytes; nothing for bytes of another form.
std::optional<SavedPlacement> DecodeSavedGeometry(const QByteArray& saved);

// rect moved and, where it is larger, shrunk so that it lies inside area
// (the frame's margins around it included).
QRect ClampedToArea(const QRect& rect, const QRect& area, int frameLeft = 0, int frameTop = 0,
                    int frameRight = 0, int frameBottom = 0);

// Applies saved bytes to a window not yet shown, on the screen that holds
// most of the saved place (else the primary one); false for bytes that say
// nothing usable.
bool RestoreClampedGeometry(QWidget& window, const QByteArray& saved);

// After the first show, when the frame is known: moves and shrinks the
// window so that its frame lies on its screen's available area.
void KeepFrameOnScreen(QWidget& window);
