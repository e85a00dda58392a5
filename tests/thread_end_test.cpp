// SPDX-License-Identifier: GPL-3.0-or-later
// Worker threads that used Qt's per-thread state end cleanly, and the program
// ends after them. The workflows, the terminal and the fleet run their lines
// on such threads and parse port tables, replies and file names there with
// regular expressions; with MinGW-w64's emulated thread-local storage a
// thread_local destructor in Qt once freed a stale pointer when such a thread
// ended (a crash, or on a Qt thread a lock left held that made the program
// hang at its exit).
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Deep enough that the match outgrows the regular-expression engine's default
// JIT stack and gets one of its own for the thread; "short" does not.
QString Subject(bool deep)
{
    return QString(deep ? 8000 : 8, QLatin1Char('a')) + QLatin1Char('c');
}

bool Matches(bool deep)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:a|b)*c$"));
    return pattern.match(Subject(deep)).hasMatch();
}

// Small blocks taken, filled and given back all the time, as the program's
// other threads do: memory that a thread's end gave back is soon reused.
class HeapChurn {
public:
    HeapChurn()
        : m_thread([this] {
              while (!m_stop) {
                  std::vector<std::unique_ptr<char[]>> blocks;
                  for (int size = 8; size <= 64; size += 8) {
                      blocks.emplace_back(new char[size]);
                      std::memset(blocks.back().get(), 0xA5, size);
                  }
              }
          })
    {
    }
    ~HeapChurn()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class ThreadEndTest : public QObject {
    Q_OBJECT

private slots:
    void threadsThatMatchedEnd_data();
    void threadsThatMatchedEnd();
};

void ThreadEndTest::threadsThatMatchedEnd_data()
{
    QTest::addColumn<bool>("qtThread");
    QTest::addColumn<bool>("deep");

    QTest::newRow("std::thread, short match") << false << false;
    QTest::newRow("std::thread, deep match") << false << true;
    QTest::newRow("QThread, short match") << true << false;
    QTest::newRow("QThread, deep match") << true << true;
}

void ThreadEndTest::threadsThatMatchedEnd()
{
    QFETCH(bool, qtThread);
    QFETCH(bool, deep);

    // Many threads one after the other while others take memory: a stale
    // pointer into a thread's freed storage shows within a few of them.
    const HeapChurn churn;
    for (int i = 0; i < 50; ++i) {
        std::atomic<bool> matched{false};
        const auto work = [&] { matched = Matches(deep); };
        if (qtThread) {
            std::unique_ptr<QThread> thread(QThread::create(work));
            thread->start();
            QVERIFY(thread->wait(QDeadlineTimer(30'000)));
        } else {
            std::thread thread(work);
            thread.join();
        }
        QVERIFY(matched);
    }
    // And the thread that runs the tests matches after them.
    QVERIFY(Matches(deep));
}

QTEST_GUILESS_MAIN(ThreadEndTest)
#include "thread_end_test.moc"
