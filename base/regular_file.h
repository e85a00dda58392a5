// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Why a path must not be opened to read its text: a folder, or a device or
// named pipe, whose reading could block until another program writes to it
// or never end. Empty for a regular file (a link to one counts as one) and
// for a path that does not exist (opening it then says why).
std::optional<QString> NotRegularFileReason(const QString& path);
