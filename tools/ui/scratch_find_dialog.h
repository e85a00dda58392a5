// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The editor's find dialog: modeless, searching downwards only, with the
// whole-word and match-case options.
class ScratchFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit ScratchFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    bool WholeWord() const;
    bool MatchCase() const;
    void SetFindText(const QString& text);
    void SetWholeWord(bool on);
    void SetMatchCase(bool on);

signals:
    void Find(); // the find button was pressed

private:
    QLineEdit* m_text;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QPushButton* m_findButton;
};
