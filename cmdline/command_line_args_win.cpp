// SPDX-License-Identifier: GPL-3.0-or-later
// Windows passes the command line as UTF-16; argv holds it in the ANSI code
// page, which loses every character outside it. The arguments are taken from
// the UTF-16 command line, split as the C runtime splits it.
#include "cmdline/command_line.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

QStringList ArgumentsFromBytes(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide || count != argc) {
        if (wide)
            ::LocalFree(wide);
        QStringList arguments;
        for (int n = 0; n < argc; ++n)
            arguments << QString::fromLocal8Bit(argv[n]);
        return arguments;
    }
    QStringList arguments;
    for (int n = 0; n < count; ++n)
        arguments << QString::fromWCharArray(wide[n]);
    ::LocalFree(wide);
    return arguments;
}
