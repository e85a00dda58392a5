// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/monitor_session.h"

#include "base/thread_handoff.h"

#include "monitor/monitor_exchanger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

MonitorSession::MonitorSession(QObject* parent)
    : QObject(parent),
      m_timer(this),
      m_freq1(QLatin1String(InitialFreqText)),
      m_freq2(QLatin1String(InitialFreqText))
{
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(PollInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

MonitorSession::~MonitorSession()
{
    StopWorker(false);
}

void MonitorSession::SetPort(SerialPort* port)
{
    // A new port only between runs: the worker owns the port's use meanwhile.
    if (!Running())
        m_port = port;
}

void MonitorSession::StartMonitor(TProfile* profile)
{
    m_profile = profile;
    if (Running())
        return;
    m_faulted = false;
    m_faultText.clear();
    StartWorker();
    SetBusy(true);
    MonitorExchanger* exchanger = m_exchanger;
    ThreadHandOff::Queue(exchanger, [exchanger] { exchanger->QueryRegister(); });
    m_timer.start();
}

void MonitorSession::StartWorker()
{
    m_stop = false;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("monitor"));
    m_exchanger = new MonitorExchanger(m_port, &m_stop);
    m_exchanger->moveToThread(m_thread);

    // Results reach this run's receiver only: whatever a finished run left in
    // the queue is dropped with it.
    m_run = new QObject(this);
    connect(m_exchanger, &MonitorExchanger::RegisterDone, m_run,
            [this](bool ok, quint16 value) { OnRegisterDone(ok, value); });
    connect(m_exchanger, &MonitorExchanger::StatusDone, m_run,
            [this](int query, bool answered) { OnStatusDone(query, answered); });
    connect(m_exchanger, &MonitorExchanger::StepDone, m_run, [this] { OnStepDone(); });
    connect(m_exchanger, &MonitorExchanger::KeyDone, m_run,
            [this](RemoteKey key, bool ok) { OnKeyDone(key, ok); });
    connect(m_exchanger, &MonitorExchanger::Fault, m_run,
            [this](const QString& what) { OnFault(what); });
    m_thread->start();
}

bool MonitorSession::Timer1Timer()
{
    if (!Running() || m_busy || m_faulted)
        return false;
    SetBusy(true);
    MonitorExchanger* exchanger = m_exchanger;
    ThreadHandOff::Queue(exchanger, [exchanger] { exchanger->PollStatus(); });
    return true;
}

bool MonitorSession::SendKey(RemoteKey key)
{
    if (!Running() || m_faulted || m_stopping)
        return false;
    if (m_busy) {
        // A key pressed during a poll is the user's command: it goes next.
        if (int(m_queuedKeys.size()) >= KeyQueueLimit)
            return false;
        m_queuedKeys.push_back(key);
        return true;
    }
    StartKey(key);
    return true;
}

void MonitorSession::StartKey(RemoteKey key)
{
    SetBusy(true);
    MonitorExchanger* exchanger = m_exchanger;
    ThreadHandOff::Queue(exchanger, [exchanger, key] { exchanger->PressKey(key); });
}

void MonitorSession::SendQueuedKey()
{
    if (m_queuedKeys.empty() || m_busy || !Running() || m_faulted || m_stopping)
        return;
    const RemoteKey key = m_queuedKeys.front();
    m_queuedKeys.pop_front();
    StartKey(key);
}

void MonitorSession::Stop()
{
    StopWorker(true);
}

void MonitorSession::StopWorker(bool keepPainting)
{
    m_timer.stop();
    if (!Running() || m_stopping)
        return;
    m_stopping = true;
    m_stop = true;
    m_queuedKeys.clear();
    delete m_run;
    m_run = nullptr;
    // The worker finishes the exchange it is in (the rest is skipped) before
    // its event loop sees the quit. A silent line can take seconds: meanwhile
    // the windows keep painting, but take no input.
    m_thread->quit();
    const bool onOwnThread = QThread::currentThread() == thread() && QCoreApplication::instance();
    while (!m_thread->wait(QDeadlineTimer(StopPollMs))) {
        if (keepPainting && onOwnThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    delete m_exchanger;
    m_exchanger = nullptr;
    delete m_thread;
    m_thread = nullptr;
    m_stopping = false;
    SetBusy(false);
}

QString MonitorSession::FreqText(int channel) const
{
    return channel == 1 ? m_freq1 : channel == 2 ? m_freq2 : QString();
}

void MonitorSession::SetBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit BusyChanged(busy);
}

void MonitorSession::OnRegisterDone(bool ok, quint16 value)
{
    // A failed query leaves the value as it was.
    if (ok) {
        m_registerValue = value;
        m_registerRead = true;
    }
    SetBusy(false);
    emit RegisterQueried(ok, value);
    SendQueuedKey();
}

void MonitorSession::OnStatusDone(int query, bool answered)
{
    if (query == 1) {
        // Without an answer Freq1 keeps whatever it shows.
        if (answered) {
            m_freq1 = QLatin1String(AnsweredText);
            emit FreqTextChanged(1, m_freq1);
        }
    } else {
        m_freq2 = QLatin1String(answered ? Freq2AnsweredText : SilentText);
        emit FreqTextChanged(2, m_freq2);
    }
}

void MonitorSession::OnStepDone()
{
    ++m_stepsDone;
    SetBusy(false);
    emit StepFinished(m_freq1, m_freq2);
    SendQueuedKey();
}

void MonitorSession::OnKeyDone(RemoteKey key, bool acknowledged)
{
    SetBusy(false);
    emit KeyFinished(key, acknowledged);
    SendQueuedKey();
}

void MonitorSession::OnFault(const QString& what)
{
    // No more exchanges on a link that raised an error; the owner ends the run.
    m_faulted = true;
    m_faultText = what;
    m_timer.stop();
    emit FaultRaised(what);
}
