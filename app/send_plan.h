// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/document_check.h"
#include "profile/profile_blocks.h"

#include <QString>
#include <QStringList>

// What a Send of a document may write, decided from its check before any
// port is touched; every path that writes a meter (Send, Send selected...,
// the fleet, a backup restored) asks this once.
//
// - A document that holds no profile is refused, unless the defaults are
//   asked for on purpose.
// - Damaged data lines (passed over by the reader, so their records would go
//   out as defaults) need consent: refused unless the defaults are asked
//   for, or the user agrees when asked.
// - A document holding only some blocks sends only those (of the ones
//   chosen) and says so; with the defaults asked for, the chosen blocks go
//   out whole, defaults in place of what the document lacks.
struct SendPlan {
    enum class Verdict {
        Go,            // send `blocks`
        NoProfile,     // refused: the document holds no profile data
        Damaged,       // refused unless consented: damaged lines (see damagedLines)
        NothingHeld,   // refused: the document holds none of the chosen blocks
    };
    Verdict verdict = Verdict::Go;
    ProfileBlocks blocks = ProfileBlocks::All(); // what goes out
    QString notice;           // the partial document's notice, or empty
    QStringList damagedLines; // "site.pro line 9: ...", one per damaged line
    QString refusal;          // why nothing is sent, when not Go
    FileLines asRead;         // records that go out as the bytes a meter held (see KeepRecordsAsRead)

    bool Go() const { return verdict == Verdict::Go; }
};

// shownName: the document as messages name it ("site.pro"). chosen: the
// blocks asked for (Send selected..., --only). defaults: send the defaults
// for whatever the document lacks (--defaults). damagedConsent: the user
// agreed to send despite damaged lines.
SendPlan PlanSend(const DocumentCheck& check, const QString& shownName, ProfileBlocks chosen, bool defaults,
                  bool damagedConsent = false);
// The question a window asks before a Send of a document with damaged lines.
QString DamagedSendQuestion(const SendPlan& plan, const QString& shownName);
