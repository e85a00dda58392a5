// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

// The one way work is handed from one thread to another here: a call is run
// on the thread of a context object (a window, the application, a worker's
// object) through that thread's event queue. Every worker-driven window uses
// it: the main window's front end (GuiThreadFrontEnd), the fleet window's
// meters, the terminal, the monitor's exchanges. A queued call is dropped
// when its context has gone.
namespace ThreadHandOff {

inline bool OnThreadOf(const QObject* context)
{
    return QThread::currentThread() == context->thread();
}

// Queued behind whatever the context's thread has to do, in the order made;
// also when made on that thread.
template <typename Call> void Queue(QObject* context, Call&& call)
{
    QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::QueuedConnection);
}

// At once on the context's thread, else queued as Queue does.
template <typename Call> void Post(QObject* context, Call&& call)
{
    if (OnThreadOf(context))
        call();
    else
        Queue(context, std::forward<Call>(call));
}

// At once on the context's thread, else run there while the caller waits
// (a question to the user asked from a worker). The context's thread must
// not be waiting for the caller.
template <typename Call> void Ask(QObject* context, Call&& call)
{
    if (OnThreadOf(context))
        call();
    else
        QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}

} // namespace ThreadHandOff
