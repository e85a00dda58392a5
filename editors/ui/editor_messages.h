// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// The message boxes the editors show.
class EditorMessages {
public:
    static constexpr const char* ErrorCaption = "Kestralin error";
    // A box text that is not a number: the stop icon, one OK button.
    static void ConversionError(QWidget* parent, const QString& message);
    // Advice shown at OK with "C-Band" chosen: no owner window, the warning
    // icon, one OK button; returns once it is closed.
    static void CBandNotice();
};
