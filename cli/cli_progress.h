// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>

// The one-line progress display on standard error while the equipment works:
// "Sending COM3 [#####-----] 34/69 0.2 s", redrawn in place. Only on a
// terminal and without --quiet; a log line printed meanwhile goes above it.
class CliProgress {
public:
    explicit CliProgress(bool wanted);
    ~CliProgress();
    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;

    // Whether standard error is a terminal and --quiet was not given.
    static bool Wanted(bool quiet);
    bool Enabled() const { return m_enabled; }

    // Starts timing a new piece of work ("Sending", "Receiving", "Detecting").
    void Begin(const QString& activity);
    void Show(const QString& port, int done, int total);
    // Takes the line away before a log line; Redraw brings it back.
    void Clear();
    // The work is over: the line goes and stays away.
    void End();
    // Draws the last line again after a log line.
    void Redraw();

    // The line as drawn, without the terminal's controls.
    static QString Line(const QString& activity, const QString& port, int done, int total, double seconds);
    // The bar of every progress display: width characters, '#' for what is
    // done, '-' for the rest.
    static QString Bar(int done, int total, int width);

private:
    bool m_enabled = false;
    bool m_shown = false;
    QString m_activity;
    QString m_port;
    int m_done = 0;
    int m_total = 0;
    QElapsedTimer m_clock;
};

// Several progress lines redrawn in place on a terminal (the fleet's one
// line per meter): each Draw goes back to the block's first line and
// writes every line anew.
class CliProgressBlock {
public:
    explicit CliProgressBlock(std::FILE* out) : m_out(out) {}
    void Draw(const QStringList& lines);

private:
    std::FILE* m_out;
    qsizetype m_drawn = 0; // lines drawn last time
};
