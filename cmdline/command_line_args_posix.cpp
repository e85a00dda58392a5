// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX arguments are bytes: UTF-8 where they are, raw bytes kept where not.
#include "cmdline/command_line.h"

#include "base/file_name.h"

QStringList ArgumentsFromBytes(int argc, char** argv)
{
    QStringList arguments;
    for (int n = 0; n < argc; ++n)
        arguments << FileNameFromBytes(QByteArray(argv[n]));
    return arguments;
}
