// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/mess_edit_logic.h"

#include "editors/wrapping_selector.h"

#include <algorithm>

QString MessEditLogic::Ruler(int maxLen)
{
    return QString::fromLatin1(RulerDigits).left(std::max(0, maxLen));
}

int MessEditLogic::Step(int index, int step)
{
    return WrappingSelector::Step(index, step, IndexMin, IndexMax);
}

bool MessEditLogic::FitsEquipment(const QString& text, int maxLen)
{
    if (text.size() > maxLen)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

MessEditLogic::MessEditLogic(TProfile& profile, std::function<void()> markModified)
    : m_profile(profile), m_markModified(std::move(markModified))
{
}

void MessEditLogic::FormShow()
{
    m_accessLevel = 0;
    m_storedText.clear();
    m_editedText.clear();
    m_current = 0;
    m_profile.BackupMessages();
    RefreshMessage();
}

void MessEditLogic::UpDown1Click(int step)
{
    GoTo(Step(m_current, step));
}

bool MessEditLogic::GoTo(int index)
{
    if (index < IndexMin || index > IndexMax)
        return false;
    StoreMessage();
    m_current = index;
    RefreshMessage();
    return true;
}

void MessEditLogic::OKBtnClick()
{
    StoreMessage();
    if (m_markModified)
        m_markModified();
}

void MessEditLogic::CancelBtnClick()
{
    m_profile.RestoreMessages();
}

void MessEditLogic::SetAccessLevel(int level)
{
    m_accessLevel = level;
    RefreshMessage();
}

void MessEditLogic::StoreMessage()
{
    // A locked message keeps its text whatever the box holds, and a text the
    // equipment cannot hold byte for byte never reaches the profile.
    if (!m_profile.CanEditMessage(m_current, m_accessLevel))
        return;
    if (!FitsEquipment(m_editedText, int(m_profile.GetMessageMaxLen(m_current))))
        return;
    m_profile.SetMessageText(m_current, m_editedText.toLatin1());
}

void MessEditLogic::RefreshMessage()
{
    m_storedText = QString::fromLatin1(m_profile.GetMessageText(m_current));
    m_editable = m_profile.CanEditMessage(m_current, m_accessLevel);
    m_editedText = m_storedText;
    m_maxLen = int(m_profile.GetMessageMaxLen(m_current));
    m_ruler = Ruler(m_maxLen);
}
