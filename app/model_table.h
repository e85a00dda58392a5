// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The equipment models this program knows, in the order that gives each its
// code; a name outside the table has the code 15 and is not accepted.
inline constexpr int KnownModelCount = 15;
// Equipment below this version needs an upgrade for the C-band option.
inline constexpr float CBandVersionLimit = 3.4f;

// Whole-name, exact comparison: "KESTRALIN+" is not "KESTRALIN".
int ModelCodeOf(const QByteArray& name);
const char* KnownModelName(int code);   // nullptr outside 0..14
