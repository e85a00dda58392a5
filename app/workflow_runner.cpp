// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/workflow_runner.h"

#include "app/gui_thread_frontend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>

WorkflowRunner::WorkflowRunner(GuiThreadFrontEnd& frontEnd, QObject* parent)
    : QObject(parent), m_frontEnd(frontEnd)
{
}

WorkflowRunner::~WorkflowRunner()
{
    WaitForEnd();
}

bool WorkflowRunner::Start(const std::function<void()>& job)
{
    if (m_thread)
        return false; // the commands are disabled meanwhile; a queued trigger changes nothing
    m_thread = QThread::create([this, job] {
        try {
            job();
        } catch (const std::exception& e) {
            m_frontEnd.ShowMessage(QStringLiteral("Unexpected failure: %1").arg(QString::fromLocal8Bit(e.what())),
                                   QStringLiteral("Kestralin error"), MessageButtons::Ok, MessageIcon::Stop);
        } catch (...) {
            m_frontEnd.ShowMessage(QStringLiteral("Unexpected failure"), QStringLiteral("Kestralin error"),
                                   MessageButtons::Ok, MessageIcon::Stop);
        }
    });
    m_thread->setObjectName(QStringLiteral("KestralinWorkflow"));
    // finished is emitted on the worker thread and queued here, after every
    // log line and state change the workflow posted before it ended.
    connect(m_thread, &QThread::finished, this, &WorkflowRunner::ThreadFinished);
    emit Starting();
    m_thread->start();
    return true;
}

void WorkflowRunner::ThreadFinished()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit Finished();
}

bool WorkflowRunner::RunAndWait(const std::function<void()>& job)
{
    if (m_thread)
        return false;
    QEventLoop loop;
    connect(this, &WorkflowRunner::Finished, &loop, &QEventLoop::quit);
    ++m_waitDepth;
    const bool started = Start(job);
    if (started && m_thread)
        loop.exec();
    --m_waitDepth;
    return started;
}

void WorkflowRunner::WaitForEnd()
{
    if (!m_thread)
        return;
    // Questions the worker still asks are answered Cancel; its queued calls
    // are delivered while it winds down (ThreadFinished may run among them).
    m_frontEnd.SetShuttingDown(true);
    while (m_thread && !m_thread->wait(20))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    delete m_thread;
    m_thread = nullptr;
}
