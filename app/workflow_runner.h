// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class GuiThreadFrontEnd;
class QThread;

// Runs one workflow at a time on a worker thread for a window, whose thread
// stays free to paint; the workflow's front-end calls reach the window
// through its GuiThreadFrontEnd. A workflow that throws is reported through
// that front end as an unexpected failure.
class WorkflowRunner : public QObject {
    Q_OBJECT

public:
    WorkflowRunner(GuiThreadFrontEnd& frontEnd, QObject* parent = nullptr);
    ~WorkflowRunner() override;

    bool Running() const { return m_thread != nullptr; }
    // Starts job; false (nothing run) while another one runs.
    bool Start(const std::function<void()>& job);
    // Starts job and returns when it has ended, the window's events running
    // meanwhile; false when nothing was run.
    bool RunAndWait(const std::function<void()>& job);
    // RunAndWait calls under way.
    int WaitDepth() const { return m_waitDepth; }
    // For a window going away: questions the workflow still asks are
    // answered Cancel, its queued calls delivered, and this returns once it
    // has ended.
    void WaitForEnd();

signals:
    // The thread is made and about to start (Running() is true).
    void Starting();
    // The workflow has ended and its thread is gone; every call it posted
    // before it ended has been delivered.
    void Finished();

private:
    void ThreadFinished();

    GuiThreadFrontEnd& m_frontEnd;
    QThread* m_thread = nullptr;
    int m_waitDepth = 0;
};
