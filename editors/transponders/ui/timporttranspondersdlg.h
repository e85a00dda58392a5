// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editors/transponders/points_import.h"
#include "editors/transponders/satellite_tables.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Import transponders": a satellite of the system's tables (searchable by
// name or orbital position) or a channel file, its transponders in a
// sortable table (those that cannot be imported greyed, with the reason),
// up to sixteen checked, and the first point to fill. The dialog only
// chooses; the detection points editor fills the points (PointsImport).
class TImportTranspondersDlg : public QDialog {
    Q_OBJECT
public:
    enum Column { ColNumber, ColFrequency, ColPolarization, ColSymbolRate, ColStandard, ColModulation, ColCodeRate,
                  ColPoint, ColumnCount };

    TImportTranspondersDlg(QWidget* parent, const BandSetup& band, int model, const QString& startFolder = QString());

    // The rows of the table loaded, in the file's order.
    const QList<PointsImport::Row>& Rows() const { return m_rows; }
    // The checked rows' numbers, in the table's order.
    QList<int> Checked() const;
    int StartPoint() const;
    QString TableName() const { return m_tableName; }

    // Shows the satellites matching the text (name or position).
    void SetSearch(const QString& text);
    // Loads a satellite's table or a channel file; false (and the reason
    // shown in the dialog) when it cannot be read.
    bool LoadSatellite(const QString& name);
    bool LoadFile(const QString& path);
    void SetChecked(int number, bool checked);
    void SetStartPoint(int point);

    QTableWidget* Table() const { return m_table; }
    QListWidget* Satellites() const { return m_satellites; }
    QPushButton* OKBtn() const { return m_okBtn; }
    QLabel* Status() const { return m_status; }

protected:
    // The open dialog for a channel file; tests answer it.
    virtual QString AskChannelFile();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenFileClick();
    void SatelliteChosen();
    void Fill(const QString& shown, const ChannelFileResult& read);
    void UpdateCount();

    BandSetup m_band;
    int m_model;
    QString m_startFolder;
    QList<SatelliteTables::Satellite> m_allSatellites;
    QList<PointsImport::Row> m_rows;
    QString m_tableName;
    bool m_filling = false;

    QLineEdit* m_search;
    QPushButton* m_openFile;
    QListWidget* m_satellites;
    QTableWidget* m_table;
    QLabel* m_source;
    QSpinBox* m_start;
    QPushButton* m_checkAll;
    QPushButton* m_checkNone;
    QLabel* m_status;
    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;
};
