// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/transponders/transponder_point.h"

#include <QList>
#include <QString>

#include <optional>

class TProfile;

// Filling detection points from a transponder table: the one path behind
// "kestralin-cli points import" and the editor's "Import transponders...".
//
// Choices made here:
// - libdvbv5 1.22 reads no polarisation from DVB-S zap lines
//   (name:freq:pol:rate:...) and gives their frequency in MHz: the reader
//   takes the polarisation from each line's third field (only when lines and
//   entries agree one to one, name by name) and the frequency in kHz.
//   libdvbv5 writes VDR channels.conf but does not read it, so that format
//   does not import.
// - The editor's import first stores the point shown, as a move does (a box
//   that does not convert stops it with its message); the import dialog only
//   chooses, PointsImport::Apply fills; the first point filled is then shown
//   as after a move. The document is marked modified by the editor's OK, and
//   Cancel puts the points back, as for every edit. Edit > "Import
//   transponders..." opens the editor straight into the import.
// - kestralin-cli points import rewrites PROFILE as Save does, except that
//   message 0 keeps the file's own text: without a detected meter the load
//   would turn a KESTRALIN+ profile's model name into "KESTRALIN".
// - Export writes a DSS point as DSS (which does not import) and a point
//   whose tone disagrees with the band rule with the downlink its own tone
//   gives; both are named on standard error (CLI) or in the log / a warning
//   (GUI).
class PointsImport {
public:
    struct Row {
        int number = 0; // 1-based, in the table's order over all its transponders
        Transponder transponder;
        TransponderPoint::Mapping mapping;
    };
    // Every transponder with the point it gives or why it cannot be imported.
    static QList<Row> Rows(const QList<Transponder>& transponders, const BandSetup& band, int model);

    struct Result {
        bool ok = false;
        QString error;        // why nothing was written
        QList<int> filled;    // point indexes (0-based) written, in order
        QList<int> numbers;   // the row numbers that went into them
        int leftOut = 0;      // importable rows that found no point (without a selection)
    };
    // selection: row numbers (1-based) in the order to fill; empty: every
    // importable row in the table's order, as many as points remain. start:
    // the first point to fill, 1..16. On an error the profile is untouched.
    static Result Apply(TProfile& profile, const QList<Row>& rows, const QList<int>& selection, int start);

    // "1,4,7" or "3-6,9"; the reason in *error when the text is not such a list.
    static std::optional<QList<int>> ParseSelection(const QString& text, QString* error);

    // Writes one point's fields through the profile's setters.
    static void StorePoint(TProfile& profile, int index, const DetPoint& point);
};
