// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/file_lines.h"
#include "profile/pro_file.h"

#include <QString>

// "-" names standard input where a command reads a profile (show, check, diff).
inline constexpr const char* StandardInputName = "-";

// Reads the profile FILE names, or standard input for "-", into lines as
// ReadProFile does (the same line ends, the same size limit); the error names
// the file or "standard input".
ProFileResult ReadProfileArgument(const QString& file, FileLines& lines);

// The file as a message names it: "standard input" for "-".
QString ShownProfileArgument(const QString& file);
