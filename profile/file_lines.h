// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// The lines of a .pro file, as bytes: equipment texts are single-byte
// characters and files are read and written byte for byte.
using FileLines = QList<QByteArray>;
