// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every harness checks with: a broken property names itself on
// standard error and aborts, so libFuzzer keeps the input as a crash.

#include "profile/pro_file.h"
#include "profile/tprofile.h"

#include <QByteArray>
#include <QHash>

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

namespace fuzzcheck {

// The data digits of an encoded line: after "send *E2P" and the address,
// up to the comment.
inline QByteArray EncodedData(const QByteArray& line)
{
    QByteArray data = line.mid(13);
    const qsizetype comment = data.indexOf(' ');
    return comment < 0 ? data : data.left(comment);
}

// Texts stay within their fields: names of exactly eight bytes, messages
// within their MaxLen and without a terminator inside.
inline void CheckFields(const TProfile& p)
{
    for (int k = 0; k < PointCount; ++k)
        FUZZ_CHECK(p.Point(k).Name.size() == 8);
    for (int i = 0; i < MessageCount; ++i) {
        FUZZ_CHECK(p.Message(i).Text.size() <= qsizetype(p.Message(i).MaxLen));
        FUZZ_CHECK(!p.Message(i).Text.contains('\0'));
    }
    FUZZ_CHECK(p.Config().SatBand == 0x00 || p.Config().SatBand == 0xAA);
    FUZZ_CHECK(p.Config().OscBandCLNB != 0xFFFF);
}

inline void CheckSameRecords(const TProfile& a, const TProfile& b)
{
    FUZZ_CHECK(a.Config() == b.Config());
    for (int k = 0; k < PointCount; ++k)
        FUZZ_CHECK(a.Point(k) == b.Point(k));
    for (int i = 0; i < MessageCount; ++i)
        FUZZ_CHECK(a.Message(i) == b.Message(i));
}

// Saves the profile as Save does (the 78 lines, joined with CR LF, kept in
// memory) and reopens the text as File Open does: every block comes back,
// every line is read, and the records are the same (message 0 names the
// model, as after every load).
// A fingerprint of the records, so that a profile already saved and reloaded
// in this process is not done again: the check depends on nothing else, and
// most inputs load a profile seen before.
inline std::size_t RecordsKey(const TProfile& p)
{
    const ConfigRecord& c = p.Config();
    std::size_t key = qHashMulti(0, c.PointIndex, c.LastIndex, c.VLNB, c.R22kHz, c.MinDetLev, c.SNRHiQ,
                                 c.LNBtask, c.Sound, c.OscLowLNB, c.OscHighLNB, c.FreqOption, c.Units,
                                 c.Reserved, c.ContrastLCD, c.ShowBER, c.SatBand, c.OscBandCLNB);
    for (int k = 0; k < PointCount; ++k) {
        const DetPoint& d = p.Point(k);
        key = qHashMulti(key, d.Freq, d.VLNB, d.R22kHz, d.SymRate, d.CodeRate, d.SpecInv, d.Name, d.DVB, d.Const);
    }
    for (int i = 0; i < MessageCount; ++i)
        key = qHashMulti(key, p.Message(i).Text);
    return key;
}

inline void CheckSurvivesSaveAndReload(const TProfile& original)
{
    static std::unordered_set<std::size_t> checked;
    const std::size_t key = RecordsKey(original);
    if (checked.count(key) != 0)
        return;
    if (checked.size() >= 100000)
        checked.clear();
    checked.insert(key);

    // A copy writes the lines, so the original keeps its own list.
    TProfile profile = original;
    // Message 0 is not the file's: every load names the model in it.
    TProfile expected = original;
    expected.SetModelMessage();
    FileLines saved;
    profile.WriteToList(saved, QStringLiteral("/tmp/fuzz.pro"));
    FUZZ_CHECK(saved.size() == 78);
    QByteArray text;
    for (const QByteArray& line : saved)
        text += line + "\r\n";
    FileLines reread = SplitProText(text);
    FUZZ_CHECK(reread == saved);
    TProfile reopened(&reread);
    FUZZ_CHECK(reopened.LoadFromList());
    FUZZ_CHECK(reopened.HasConfig() && reopened.HasPoints() && reopened.HasMessages());
    CheckSameRecords(reopened, expected);
}

} // namespace fuzzcheck
