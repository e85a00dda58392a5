// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/tprofile.h"

#include <QString>

#include <functional>

// The text messages editor without its widgets: the message shown, the
// access level, the ruler and the moves between messages.
class MessEditLogic {
public:
    static constexpr int IndexMin = 0;
    static constexpr int IndexMax = MessageCount - 1;
    static constexpr const char* RulerDigits = "0123456789ABCDEFGHIJKL";
    static constexpr const char* InitialRuler = "0123456789ABCDEF12345";

    // The first n characters of the ruler digits.
    static QString Ruler(int maxLen);
    // The position after an arrow, wrapping within 0..51.
    static int Step(int index, int step);
    // Whether the equipment can hold the text: one byte per character
    // (Latin-1) and at most maxLen characters.
    static bool FitsEquipment(const QString& text, int maxLen);

    MessEditLogic(TProfile& profile, std::function<void()> markModified);

    void FormShow();
    // The arrows of the index control: the message left is stored first.
    void UpDown1Click(int step);
    // The index typed into the number box; out-of-range or non-numbers are refused.
    bool GoTo(int index);
    void OKBtnClick();
    void CancelBtnClick();
    void RestoreButtonClick() { RefreshMessage(); }
    void SetAccessLevel(int level);

    void StoreMessage();
    void RefreshMessage();

    int CurrentIndex() const { return m_current; }
    int AccessLevel() const { return m_accessLevel; }
    QString StoredText() const { return m_storedText; }   // MessageNoEdit
    QString EditedText() const { return m_editedText; }   // MessageEdit
    void SetEditedText(const QString& text) { m_editedText = text; }
    bool Editable() const { return m_editable; }
    QString RulerText() const { return m_ruler; }          // StaticText1
    int MaxLength() const { return m_maxLen; }

private:
    TProfile& m_profile;
    std::function<void()> m_markModified;
    int m_current = 0;
    int m_accessLevel = 0;
    QString m_storedText;
    QString m_editedText;
    bool m_editable = false;
    QString m_ruler = QString::fromLatin1(InitialRuler);
    int m_maxLen = 0;
};
