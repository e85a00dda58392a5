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

QString CliProgress::Bar(int done, int total, int width)
{
    const int filled = total > 0 ? int(qint64(width) * qBound(0, done, total) / total) : 0;
    return QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
}

QString CliProgress::Line(const QString& activity, const QString& port, int done, int total, double seconds)
{
    QString line = activity;
    if (!port.isEmpty())
        line += QLatin1Char(' ') + port;
    line += QStringLiteral(" [%1] %2/%3 %4 s")
                .arg(Bar(done, total, BarWidth))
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

void CliProgressBlock::Draw(const QStringList& lines)
{
    QByteArray text;
    if (m_drawn > 0)
        text += "\x1b[" + QByteArray::number(m_drawn) + "A"; // back to the first line
    for (const QString& line : lines)
        text += "\r\x1b[2K" + line.toUtf8() + "\n";
    WriteStream(m_out, text);
    m_drawn = lines.size();
}

void CliProgress::Clear()
{
    if (!m_shown)
        return;
    writeErr("\r\x1B[K");
    m_shown = false;
}
