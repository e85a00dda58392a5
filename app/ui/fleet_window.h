// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/fleet_run.h"
#include "app/fleet_workflow.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QThread;
class TMainForm;

// Tools > "Program several meters...": every meter connected at once, one
// row each (port, device, model, version, progress, result), with "Detect",
// "Send current profile", "Receive all into folder..." and "Stop". The work
// runs on one thread per meter; the window and the main window keep
// painting, and the main window holds its port commands disabled meanwhile.
// A failed meter never stops the others.
class FleetWindow : public QDialog {
    Q_OBJECT

public:
    enum Column { PortColumn, DeviceColumn, ModelColumn, VersionColumn, ProgressColumn, ResultColumn, ColumnCount };

    // What the window says while the main window's own transfer holds a port.
    static constexpr const char* WaitingText =
        "Waiting for the main window: its Detect, Send or Receive is using a port. "
        "Detect, Send and Receive here are available again when it has ended.";

    explicit FleetWindow(TMainForm& mainForm);
    ~FleetWindow() override; // stops and waits for any work

    // Detection or a transfer is under way.
    bool Busy() const;
    const QList<FleetMeter>& Meters() const { return m_meters; }
    QList<FleetResult> Results() const { return m_results; }
    QTableWidget* Table() const { return m_table; }
    // Where the meters' logs of the last transfer went.
    QString LogFolder() const { return m_logFolder; }

    // Stops the meters at work and returns when every one has let go of its port.
    void StopAndWait();

    // Tests answer the folder question of "Receive all into folder..."
    // through this hook ("" = cancelled).
    void SetFolderHook(std::function<QString()> hook) { m_folderHook = std::move(hook); }

public slots:
    void DetectClick();
    void SendClick();
    void ReceiveClick();
    void StopClick();

signals:
    void BusyChanged(bool busy);
    void DetectionFinished();
    void TransferFinished();

private:
    class Forwarder;
    void SetBusy(bool busy);
    void UpdateButtons();
    void ShowWaitReason();
    void FillTable();
    // Starts the fleet's work through start (which may be called again
    // with a second log folder when the first cannot be written).
    using Start = std::function<bool(FleetWorkflow& fleet, const QString& logFolder, QString* error)>;
    void StartRun(const Start& start, const QString& what);
    void OnStarted(int row);
    void OnProgress(int row, int done, int total);
    void OnPhase(int row, TransferPhase phase);
    void OnFinished(int row, const FleetResult& result);
    void ShowResult(int row, const FleetResult& result);
    void RunEnded();
    void Refuse(const QString& text);

    TMainForm& m_main;
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_detect = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_receive = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;

    QList<FleetMeter> m_meters;
    QList<FleetResult> m_results;
    QThread* m_detection = nullptr;
    FleetDetection m_detected; // written by the detection thread, read when it has finished
    FleetDetection m_found; // the last detection shown
    std::unique_ptr<Forwarder> m_forwarder;
    std::unique_ptr<FleetWorkflow> m_run; // while a transfer lasts
    QString m_what;               // "send" or "receive" while a run lasts
    QString m_logFolder;
    int m_unfinished = 0;
    bool m_busy = false;
    bool m_waitingForMain = false;
    QString m_summaryBeforeWait;
    std::function<QString()> m_folderHook;
};
