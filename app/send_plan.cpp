// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/send_plan.h"

SendPlan PlanSend(const DocumentCheck& check, const QString& shownName, ProfileBlocks chosen, bool defaults,
                  bool damagedConsent)
{
    SendPlan plan;
    plan.blocks = chosen;
    plan.damagedLines = check.DamagedLineTexts(shownName);
    plan.asRead = check.asRead;
    if (!check.HoldsProfile() && !defaults) {
        plan.verdict = SendPlan::Verdict::NoProfile;
        plan.refusal = DocumentCheck::NoProfileText(shownName) + QStringLiteral("; nothing was sent");
        return plan;
    }
    if (check.Damaged() && !defaults && !damagedConsent) {
        plan.verdict = SendPlan::Verdict::Damaged;
        plan.refusal = QStringLiteral("%1 has %2 damaged data line(s) that would send defaults; nothing was sent")
                           .arg(shownName)
                           .arg(check.damaged.size());
        return plan;
    }
    if (defaults || !check.Partial())
        return plan;
    const ProfileBlocks held {chosen.config && check.blocks.config, chosen.points && check.blocks.points,
                              chosen.messages && check.blocks.messages};
    if (held.IsEmpty()) {
        plan.verdict = SendPlan::Verdict::NothingHeld;
        plan.refusal = QStringLiteral("%1 holds only %2, none of the blocks chosen; nothing was sent")
                           .arg(shownName, BlocksPhrase(check.blocks));
        return plan;
    }
    plan.blocks = held;
    if (held != chosen)
        plan.notice = check.PartialNotice(shownName);
    return plan;
}

QString DamagedSendQuestion(const SendPlan& plan, const QString& shownName)
{
    return QStringLiteral("%1 has damaged data lines; their records would be sent as defaults:\n%2\n\n"
                          "Send anyway?")
        .arg(shownName, plan.damagedLines.join(QLatin1Char('\n')));
}
