// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <ctime>
#include <mutex>

class FrontEnd;

// The session log: every entry the window's log pane shows, kept for the log
// file written at exit ("KESTRALIN.LOG" in the current folder, or in the
// user's data folder when the current one cannot be written).
class SessionLog {
public:
    explicit SessionLog(FrontEnd& ui);

    // One entry, shown at once; any thread (a serial trace that failed logs
    // on the GUI thread while a workflow logs on the worker).
    void Log(const QString& entry);
    // Empties the log and writes the start lines (name and version, notice,
    // "Started at"); the start time is taken here.
    void Start();
    // "Ended at" and the elapsed time since Start.
    void End();
    // The log file, whole or not at all; false (after telling the user) when
    // neither folder can take it. Where it went: FilePath().
    bool WriteFile();

    const QStringList& Entries() const { return m_log; }
    QString FilePath() const { return m_filePath; }

    static QString FileName();   // "KESTRALIN.LOG"
    // "Elapsed time: %5.2f seconds" for a whole number of seconds.
    static QString ElapsedTimeLine(double seconds);

private:
    bool WriteTo(const QString& path, QString* error) const;

    FrontEnd& m_ui;
    mutable std::mutex m_mutex;
    QStringList m_log;
    QString m_filePath;
    std::time_t m_startTime = 0;
};
