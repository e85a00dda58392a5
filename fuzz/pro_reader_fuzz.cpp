// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness for the .pro reader: whole file bytes in, profile out.
// Beyond "no crash, no hang" it checks that whatever a file loads survives
// a save and a reload unchanged, and that the memory-image decoders keep
// texts within their fields.

#include "profile/pro_file.h"
#include "profile/tprofile.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkFields(const TProfile& p)
{
    for (int k = 0; k < PointCount; ++k)
        check(p.Point(k).Name.size() == 8);
    for (int i = 0; i < MessageCount; ++i)
        check(p.Message(i).Text.size() <= qsizetype(p.Message(i).MaxLen));
}

void checkSameRecords(const TProfile& a, const TProfile& b)
{
    check(a.Config() == b.Config());
    for (int k = 0; k < PointCount; ++k)
        check(a.Point(k) == b.Point(k));
    for (int i = 0; i < MessageCount; ++i)
        check(a.Message(i) == b.Message(i));
}

const QString& scratchPath()
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/kestralin-fuzz-%1.pro").arg(qint64(::getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > std::size_t(MaxProFileSize))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The file on disk, as File Open reads it.
    FileLines lines;
    {
        QFile file(scratchPath());
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(bytes) == bytes.size());
    }
    check(ReadProFile(scratchPath(), lines).ok);
    check(lines == SplitProText(bytes));

    TProfile loaded(&lines);
    loaded.LoadFromList();
    checkFields(loaded);

    // Save and reopen: the same profile, every line read. (The text as
    // WriteProFile lays it out, kept in memory: a real save syncs the disk
    // and would slow the run down a hundredfold.)
    FileLines saved;
    loaded.WriteToList(saved, scratchPath());
    check(saved.size() == 78);
    QByteArray text;
    for (const QByteArray& line : saved)
        text += line + "\r\n";
    const FileLines reread = SplitProText(text);
    check(reread == saved);
    FileLines reopenedLines = reread;
    TProfile reopened(&reopenedLines);
    check(reopened.LoadFromList());
    check(reopened.HasConfig() && reopened.HasPoints() && reopened.HasMessages());
    checkSameRecords(reopened, loaded);

    // The same bytes as a received block: address first, then the digits.
    if (size >= 2) {
        TProfile received(&lines);
        received.ApplyMemoryImage(std::uint16_t((data[0] << 8) | data[1]), bytes.mid(2));
        checkFields(received);
        for (const QByteArray& line : lines)
            received.ParseLine(line);
        checkFields(received);
    }
    return 0;
}
