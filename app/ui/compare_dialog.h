// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/profile_diff.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The differences of the current profile against another (a file or the
// equipment): a sortable table of block, record, field, this value and the
// other value, or "No differences". It shows, it changes nothing.
class CompareDialog : public QDialog {
    Q_OBJECT

public:
    enum Column { BlockColumn, RecordColumn, FieldColumn, ThisColumn, OtherColumn, ColumnCount };

    explicit CompareDialog(QWidget* parent = nullptr);

    // otherName: "the equipment on COM3", "site.pro"; compared: the blocks
    // that both sides hold (the others are named as not compared).
    void ShowDifferences(const QString& otherName, const QList<ProfileDifference>& differences,
                         ProfileBlocks compared = ProfileBlocks::All());

    QLabel* Summary() const { return m_summary; }
    QTableWidget* Table() const { return m_table; }

private:
    QLabel* m_summary = nullptr;
    QTableWidget* m_table = nullptr;
};
