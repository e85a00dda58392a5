// SPDX-License-Identifier: GPL-3.0-or-later
// The .pro reader on any bytes, in memory: the file's bytes as File Open
// splits them, the lines loaded as File Open loads them. Beyond "no crash"
// it checks that texts stay within their fields, that what a file loads
// survives a save and a reload unchanged, and that every "send" line is
// split the same way by the reader and by whoever transmits it.

#include "fuzz_check.h"

#include "profile/pro_file.h"
#include "profile/pro_line.h"
#include "profile/tprofile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > std::size_t(MaxProFileSize))
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    FileLines lines = SplitProText(bytes);
    // No line holds a line end or a zero byte, and nothing after a zero byte is read.
    for (const QByteArray& line : lines)
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\n') && !line.contains('\0'));
    const qsizetype zero = bytes.indexOf('\0');
    FUZZ_CHECK(SplitProText(zero < 0 ? bytes : bytes.left(zero)) == lines);

    TProfile loaded(&lines);
    const bool complete = loaded.LoadFromList();
    fuzzcheck::CheckFields(loaded);
    // A load stops exactly at the first "send" without a command.
    bool stops = false;
    for (const QByteArray& line : lines)
        stops = stops || ProLine::Split(line).kind == ProLine::Kind::Incomplete;
    FUZZ_CHECK(complete == !stops);

    fuzzcheck::CheckSurvivesSaveAndReload(loaded);
    return 0;
}
