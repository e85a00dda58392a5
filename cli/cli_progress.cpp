// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_progress.h"

#include "cmdline/command_line.h"

#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

constexpr int BarWidth = 10;

void writeErr(const QByteArray& bytes)
{
    WriteStream(stderr, bytes);
}

} // namespace

CliProgress::CliProgress(bool wanted) : m_enabled(wanted)
{
    m_clock.start();
}

CliProgress::~CliProgress()
{
    End();
}

bool CliProgress::Wanted(bool quiet)
{
    return !quiet && isatty(fileno(stderr)) != 0;
}

void CliProgress::Begin(const QString& activity)
{
    m_activity = activity;
    m_port.clear();
    m_done = m_total = 0;
    m_clock.restart();
}

QString CliProgress::Line(const QString& activity, const QString& port, int done, int total, double seconds)
{
    const int filled = total > 0 ? int(qint64(BarWidth) * qBound(0, done, total) / total) : 0;
    QString line = activity;
    if (!port.isEmpty())
        line += QLatin1Char(' ') + port;
    line += QStringLiteral(" [%1%2] %3/%4 %5 s")
                .arg(QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char('-')))
                .arg(done)
                .arg(total)
                .arg(seconds, 0, 'f', 1);
    return line;
}

void CliProgress::Show(const QString& port, int done, int total)
{
    if (!m_enabled || m_activity.isEmpty())
        return;
    if (!port.isEmpty())
        m_port = port;
    m_done = done;
    m_total = total;
    Redraw();
}

void CliProgress::Redraw()
{
    if (!m_enabled || m_total <= 0)
        return;
    const QString line = Line(m_activity, m_port, m_done, m_total, m_clock.elapsed() / 1000.0);
    // Back to the line's start, the text, the rest of the line cleared.
    writeErr("\r" + line.toUtf8() + "\x1B[K");
    m_shown = true;
}

void CliProgress::End()
{
    m_total = 0;
    Clear();
}

void CliProgress::Clear()
{
    if (!m_shown)
        return;
    writeErr("\r\x1B[K");
    m_shown = false;
}
