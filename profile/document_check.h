// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/file_lines.h"
#include "profile/profile_blocks.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a document's lines hold, told before anything goes to a meter: which
// blocks a load decodes, and which data lines the reader passed over (so the
// record keeps its default) or took with a digit that is no hexadecimal
// digit. The reader's own rules are unchanged: this only says, with the line
// numbers, what a load of these lines leaves out.
struct DamagedLine {
    int number = 0;      // 1-based line of the file
    QByteArray text;     // the line as the file holds it
    QString reason;      // "not a valid detection point record, point 1 keeps its default"
};

struct DocumentCheck {
    ProfileBlocks blocks = ProfileBlocks::None(); // blocks of which at least one record decodes
    ProfileRecords records;                       // the records that decode
    QList<DamagedLine> damaged;
    int stoppedAtLine = 0; // a "send" line without a command ended the load here (1-based), 0: none
    // Data lines marked AsReadMark: a record kept as the bytes a meter held
    // (a backup of an erased record). They count as held and go out as they
    // are, whether or not the reader decodes them.
    FileLines asRead;

    bool HoldsProfile() const { return !blocks.IsEmpty(); }
    bool Partial() const { return HoldsProfile() && !blocks.IsAll(); }
    bool Damaged() const { return !damaged.isEmpty(); }
    // Nothing to say: every block held and no line passed over.
    bool Whole() const { return blocks.IsAll() && damaged.isEmpty(); }

    // A document made from the defaults or read whole from a meter.
    static DocumentCheck WholeProfile();
    // What was read of a meter: the blocks read, nothing damaged.
    static DocumentCheck Of(ProfileBlocks blocks);

    // "site.pro line 9: not a valid detection point record, point 1 keeps its default", one per line.
    QStringList DamagedLineTexts(const QString& shownName) const;
    // "backup.pro holds only the text messages: the meter's configuration
    // and detection points are kept"; empty unless Partial().
    QString PartialNotice(const QString& shownName) const;
    // "backup.pro holds no profile data"
    static QString NoProfileText(const QString& shownName);
};

// What ends a data line written as the bytes read ("send *E2P000DFFFF...    # as read").
inline constexpr char AsReadMark[] = "# as read";
QByteArray AsReadLine(std::uint16_t address, const QByteArray& hexData);

DocumentCheck CheckDocument(const FileLines& lines);

// Puts each of asRead in place of the data line of the same record in lines
// (the lines a Send writes), so those records go out byte for byte as read.
void KeepRecordsAsRead(FileLines& lines, const FileLines& asRead);

// "the text messages", "the configuration and detection points", "the
// configuration, detection points and text messages".
QString BlocksPhrase(ProfileBlocks blocks);
