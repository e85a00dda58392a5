// SPDX-License-Identifier: GPL-3.0-or-later
// The front end a window puts before itself: a worker's calls reach the
// window on the window's thread, notifications in order, questions answered.

#include "app/gui_thread_frontend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <functional>

namespace {

// The window's side: writes down each call and the thread it came on.
struct WindowSide : FrontEnd {
    QStringList calls;
    bool offThread = false;
    MessageReply answer = MessageReply::No;

    void Note(const QString& call)
    {
        if (QThread::currentThread() != qApp->thread())
            offThread = true;
        calls << call;
    }
    void AppendLog(const QString& entry) override { Note(QStringLiteral("log:") + entry); }
    void SetStatusPanel(StatusPanel panel, const QString& text) override { Note(QStringLiteral("panel%1:%2").arg(int(panel)).arg(text)); }
    void SetCommandEnabled(Command command, bool enabled) override
    {
        Note(QStringLiteral("enable%1:%2").arg(int(command)).arg(int(enabled)));
    }
    void SetDetectImage(DetectImage image) override { Note(QStringLiteral("image:%1").arg(int(image))); }
    void Beep() override { Note(QStringLiteral("beep")); }
    MessageReply ShowMessage(const QString& text, const QString&, MessageButtons, MessageIcon) override
    {
        Note(QStringLiteral("message:") + text);
        return answer;
    }
    QString AskOpenFileName(const QString& title, const QString&) override
    {
        Note(QStringLiteral("open:") + title);
        return QStringLiteral("/tmp/site.pro");
    }
    QString AskSaveFileName(const QString& title, const QString&, const QString&, const QString&) override
    {
        Note(QStringLiteral("save:") + title);
        return QStringLiteral("/tmp/copy.pro");
    }
    void ProcessMessages() override { Note(QStringLiteral("process")); }
    void ShowProgress(int done, int total) override { Note(QStringLiteral("progress:%1/%2").arg(done).arg(total)); }
};

// Runs job on a worker thread while this thread's event loop runs, and
// delivers what the worker posted before it ended.
void RunOnWorker(const std::function<void()>& job)
{
    QThread* worker = QThread::create(job);
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    QCoreApplication::processEvents();
}

} // namespace

class GuiThreadFrontEndTest : public QObject {
    Q_OBJECT

private slots:
    void workerCallsArriveOnTheWindowThreadInOrder()
    {
        WindowSide window;
        QObject context;
        GuiThreadFrontEnd front(window, &context);
        MessageReply reply = MessageReply::Cancel;
        QString opened, saved;

        RunOnWorker([&] {
            front.AppendLog(QStringLiteral("one"));
            front.SetStatusPanel(StatusPanel::Model, QStringLiteral("KESTRALIN"));
            front.ProcessMessages(); // nothing to do on a worker
            reply = front.ShowMessage(QStringLiteral("Save changes?"), QString(), MessageButtons::YesNoCancel,
                                      MessageIcon::Question);
            opened = front.AskOpenFileName(QStringLiteral("Open"), QString());
            saved = front.AskSaveFileName(QStringLiteral("Save As"), QString(), QString(), QString());
            front.SetCommandEnabled(Command::SendData, false);
            front.SetDetectImage(DetectImage::Found);
            front.ShowProgress(3, 78);
            front.Beep();
            front.AppendLog(QStringLiteral("two"));
        });

        QVERIFY(!window.offThread);
        QCOMPARE(window.calls,
                 QStringList({ QStringLiteral("log:one"), QStringLiteral("panel1:KESTRALIN"),
                               QStringLiteral("message:Save changes?"), QStringLiteral("open:Open"),
                               QStringLiteral("save:Save As"), QStringLiteral("enable8:0"), QStringLiteral("image:14"),
                               QStringLiteral("progress:3/78"), QStringLiteral("beep"), QStringLiteral("log:two") }));
        QCOMPARE(int(reply), int(MessageReply::No));
        QCOMPARE(opened, QStringLiteral("/tmp/site.pro"));
        QCOMPARE(saved, QStringLiteral("/tmp/copy.pro"));
    }

    // On the window's own thread the calls go straight through.
    void windowThreadCallsGoStraightThrough()
    {
        WindowSide window;
        QObject context;
        GuiThreadFrontEnd front(window, &context);
        front.AppendLog(QStringLiteral("now"));
        front.ProcessMessages();
        QCOMPARE(window.calls, QStringList({ QStringLiteral("log:now"), QStringLiteral("process") }));
    }

    // While the window goes away, a worker's questions are answered without
    // asking: Cancel, or Ok where Ok is the only button.
    void questionsWhileShuttingDownAreNotAsked()
    {
        WindowSide window;
        QObject context;
        GuiThreadFrontEnd front(window, &context);
        front.SetShuttingDown(true);
        MessageReply question = MessageReply::Yes;
        MessageReply notice = MessageReply::Yes;
        QString opened = QStringLiteral("x");

        RunOnWorker([&] {
            question = front.ShowMessage(QStringLiteral("Save changes?"), QString(), MessageButtons::YesNoCancel,
                                         MessageIcon::Question);
            notice = front.ShowMessage(QStringLiteral("Unable to send data"), QString(), MessageButtons::Ok,
                                       MessageIcon::Stop);
            opened = front.AskOpenFileName(QStringLiteral("Open"), QString());
            front.AppendLog(QStringLiteral("still logged"));
        });

        QCOMPARE(int(question), int(MessageReply::Cancel));
        QCOMPARE(int(notice), int(MessageReply::Ok));
        QVERIFY(opened.isEmpty());
        QCOMPARE(window.calls, QStringList({ QStringLiteral("log:still logged") }));
    }
};

QTEST_GUILESS_MAIN(GuiThreadFrontEndTest)
#include "gui_thread_frontend_test.moc"
