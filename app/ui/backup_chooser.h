// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTreeWidget;

// File > "Open backup...": the backups taken before a Send, newest first,
// each with when it was taken, the meter and port it came from and the
// blocks it holds (a backup of a partly read meter says which), sortable by
// any column. "Other file..." opens the file dialog in the backup folder.
class BackupChooser : public QDialog {
    Q_OBJECT

public:
    enum Column { TakenColumn, ModelColumn, PortColumn, BlocksColumn, FileColumn, ColumnCount };

    explicit BackupChooser(const QString& folder, QWidget* parent = nullptr);

    // Reads the folder again (the dialog is shown anew each time).
    void Reload();
    QTreeWidget* List() const { return m_list; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* OtherButton() const { return m_other; }
    // The backup chosen, after the dialog was accepted; empty otherwise.
    QString ChosenPath() const { return m_chosen; }
    // Pressing "Other file...": the dialog closes with Rejected and this set.
    bool OtherFileWanted() const { return m_otherWanted; }

private:
    void UpdateButtons();
    void Choose();
    void FitToContents();

    QString m_folder;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_other = nullptr;
    QString m_chosen;
    bool m_otherWanted = false;
};
