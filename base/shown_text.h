// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The one rule for showing text that came from outside (file lines, file
// names, equipment memory) in the log, a window or a terminal: a control
// character (below 0x20, DEL, 0x80..0x9F) would drive a terminal or hide in
// a pane, and a byte of a file name that is not UTF-8 (base/file_name.h) has
// no character; each shows as \xHH, two upper-case hex digits. The caller
// says which layout characters its text may keep as they are.
struct ShownTextRule {
    bool keepTab = false;        // a TAB stays a TAB
    bool keepLineBreak = false;  // LF stays: an entry holding one prints as two lines
    // A backslash shows as \\, so that a shown \x01 cannot be mistaken for a
    // byte: for values shown between quotes, where every byte counts.
    bool doubleBackslash = false;
};

QString ShownText(const QString& text, ShownTextRule rule = {});
// Each byte one character (Latin-1), as the equipment's memory holds them.
QString ShownBytes(const QByteArray& bytes, ShownTextRule rule = {});
