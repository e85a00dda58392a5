// SPDX-License-Identifier: GPL-3.0-or-later
// The end signals are noted while a guard lives, SIGHUP as SIGTERM, and the
// old handlers come back afterwards.

#include "base/end_signals.h"

#include <QTest>

#include <csignal>

namespace {
volatile std::sig_atomic_t g_before = 0;
extern "C" void before(int signal)
{
    g_before = signal;
}
} // namespace


class EndSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void noted_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("received");
        QTest::newRow("SIGINT") << int(SIGINT) << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM) << int(SIGTERM);
#ifdef SIGHUP
        QTest::newRow("SIGHUP, as SIGTERM") << int(SIGHUP) << int(SIGTERM);
#endif
    }

    void noted()
    {
        QFETCH(int, sent);
        QFETCH(int, received);
        std::signal(sent, before);
        g_before = 0;
        {
            const EndSignalGuard guard;
            QVERIFY(!EndSignalGuard::Requested());
            QCOMPARE(std::raise(sent), 0);
            QVERIFY(EndSignalGuard::Requested());
            QCOMPARE(EndSignalGuard::Received(), received);
            QCOMPARE(int(g_before), 0);
        }
        // The handler of before is back; a new guard starts clear.
        QCOMPARE(std::raise(sent), 0);
        QCOMPARE(int(g_before), sent);
        const EndSignalGuard again;
        QVERIFY(!EndSignalGuard::Requested());
        std::signal(sent, SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(EndSignalsTest)
#include "end_signals_test.moc"
