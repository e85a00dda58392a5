// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/profile_blocks.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

// Tools > Send selected...: which blocks of the profile go out. All three
// are checked at every opening; Send needs at least one.
class SendSelectedDialog : public QDialog {
    Q_OBJECT

public:
    explicit SendSelectedDialog(QWidget* parent = nullptr);

    ProfileBlocks Blocks() const;
    void SetBlocks(ProfileBlocks blocks);

    QCheckBox* ConfigCheck() const { return m_config; }
    QCheckBox* PointsCheck() const { return m_points; }
    QCheckBox* MessagesCheck() const { return m_messages; }
    QPushButton* SendButton() const { return m_send; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateSendButton();

    QCheckBox* m_config = nullptr;
    QCheckBox* m_points = nullptr;
    QCheckBox* m_messages = nullptr;
    QPushButton* m_send = nullptr;
};
