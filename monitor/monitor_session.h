// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor/remote_key.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <deque>
#include <cstdint>

class MonitorExchanger;
class QThread;
class SerialPort;
class TProfile;

// One run of the remote control monitor, free of widgets: the register query
// at start, the status poll on Timer1 and the remote keys. The exchanges run
// on a worker thread, so whoever shows the monitor stays responsive however
// slow the equipment is; an exchange never starts while another one runs (a
// tick that comes meanwhile is skipped, a key press waits for its turn).
class MonitorSession : public QObject {
    Q_OBJECT
public:
    static constexpr int PollInterval = 1000;  // ms between polling steps
    static constexpr const char* InitialFreqText = "650.00MHz";
    static constexpr const char* AnsweredText = "???";     // Freq1 once answered
    static constexpr const char* Freq2AnsweredText = "---";
    static constexpr const char* SilentText = "???";       // Freq2 without an answer

    explicit MonitorSession(QObject* parent = nullptr);
    ~MonitorSession() override;

    // The port the exchanges use, not owned; it must stay alive and open (or
    // not) as it is until Stop has returned.
    void SetPort(SerialPort* port);
    // Stores the profile, queries the register and switches Timer1 on.
    void StartMonitor(TProfile* profile);
    // One polling step; false when it is skipped because an exchange runs or
    // the monitor is not running.
    bool Timer1Timer();
    // A remote key. Pressed while an exchange runs, it waits and goes out
    // after it, in the order pressed (at most KeyQueueLimit keys wait); false
    // when it cannot be sent (not running, a fault, the queue full). The
    // outcome comes with KeyFinished.
    bool SendKey(RemoteKey key);
    static constexpr int KeyQueueLimit = 4;
    int QueuedKeys() const { return int(m_queuedKeys.size()); }
    // Timer1 off, the rest of a running step skipped, and back only when the
    // worker no longer touches the port; windows keep painting meanwhile.
    // Safe to call more than once.
    void Stop();

    bool Running() const { return m_thread != nullptr; }
    bool Busy() const { return m_busy; }
    QTimer& Timer1() { return m_timer; }
    SerialPort* Port() const { return m_port; }
    TProfile* Profile() const { return m_profile; }
    // Value of the last register reply; RegisterRead is false until one came.
    std::uint16_t RegisterValue() const { return m_registerValue; }
    bool RegisterRead() const { return m_registerRead; }
    // The texts the polling gave Freq1 and Freq2 (channel 1 or 2).
    QString FreqText(int channel) const;
    int StepsDone() const { return m_stepsDone; }
    // Set when an exchange raised an error; the run should end and say so.
    bool Faulted() const { return m_faulted; }
    QString FaultText() const { return m_faultText; }

signals:
    void RegisterQueried(bool ok, quint16 value);
    // A polling step set the text of Freq1 (channel 1) or Freq2 (channel 2).
    void FreqTextChanged(int channel, const QString& text);
    void StepFinished(const QString& freq1, const QString& freq2);
    void KeyFinished(RemoteKey key, bool acknowledged);
    void BusyChanged(bool busy);
    void FaultRaised(const QString& what);

private:
    static constexpr int StopPollMs = 20;

    void StartWorker();
    void StopWorker(bool keepPainting);
    void SetBusy(bool busy);
    void StartKey(RemoteKey key);
    void SendQueuedKey();
    void OnRegisterDone(bool ok, quint16 value);
    void OnStatusDone(int query, bool answered);
    void OnStepDone();
    void OnKeyDone(RemoteKey key, bool acknowledged);
    void OnFault(const QString& what);

    SerialPort* m_port = nullptr;
    TProfile* m_profile = nullptr;
    QTimer m_timer;
    QThread* m_thread = nullptr;
    MonitorExchanger* m_exchanger = nullptr;
    QObject* m_run = nullptr;      // receives this run's results; deleted with the run
    std::atomic_bool m_stop{false};
    bool m_stopping = false;
    bool m_busy = false;
    std::deque<RemoteKey> m_queuedKeys;
    std::uint16_t m_registerValue = 0;
    bool m_registerRead = false;
    QString m_freq1;
    QString m_freq2;
    int m_stepsDone = 0;
    bool m_faulted = false;
    QString m_faultText;
};
