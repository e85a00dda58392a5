// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// One line of a .pro text, split into words as the reader takes it: the same
// split serves the reader (TProfile::ParseLine) and whoever transmits the
// lines, so what is sent is what a load would read.
//
// A LF or a zero byte ends the line. After leading blanks and tabs a "#"
// makes the line a comment. The rest, upper-cased, gives the first word
// (delimited by blank, tab, LF, CR or "(") and, from just after the first
// word's delimiter, the second word (delimited by those and by "," and ")").
struct ProLine {
    enum class Kind {
        Nothing,      // empty, comment, or a first word other than "SEND"
        Data,         // "SEND" and a second word beginning with "*E2P"
        OtherCommand, // "SEND" and another second word
        Incomplete,   // "SEND" without a second word, or one beginning with "#": a load stops here
    };

    Kind kind = Kind::Nothing;
    QByteArray word; // the upper-cased second word, for Data and OtherCommand

    static ProLine Split(const QByteArray& line);
};
