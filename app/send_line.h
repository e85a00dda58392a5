// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// How Send treats one line of the profile's .pro text: comments, blank lines
// and other commands go by without a word on the line; a "send" line carries
// the command to transmit; a "send" without a command fails the line.
struct SendLine {
    enum class Kind { Nothing, Command, Incomplete };
    Kind kind = Kind::Nothing;
    QByteArray command; // upper-cased, for Kind::Command ("*E2P...")
};

SendLine ClassifySendLine(const QByteArray& line);
