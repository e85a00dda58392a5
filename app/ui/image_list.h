// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The main window's image list: 15 images of 16 by 16 pixels, indexed as the
// commands use them (0 exit ... 13 detect, equipment not found, 14 found).
inline constexpr int ImageListCount = 15;
inline constexpr int ImageDetectNotFound = 13;
inline constexpr int ImageDetectFound = 14;

QIcon ImageListIcon(int index); // a null icon outside 0..14
QIcon ApplicationIcon();
