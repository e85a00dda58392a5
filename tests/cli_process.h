// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the kestralin-cli built beside the test binary as a separate process
// and collects what it printed.

#include <QCoreApplication>
#include <QProcess>
#include <QSysInfo>
#include <QString>
#include <QStringList>

// Long enough for a full scan of silent ports under the sanitizers.
inline constexpr int CliProcessWaitMs = 120000;

struct CliRun {
    int exitCode = -1; // -1: crashed or did not end in time
    QStringList out;   // standard output, one entry per line
    QString err;       // standard error as printed
};

// Windows programs end their lines with CR LF and their file names with .exe.
inline bool OnWindows()
{
    return QSysInfo::productType() == QLatin1String("windows");
}

// A program built beside the running test ("kestralin-cli").
inline QString ProgramPath(const QString& name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name
           + (OnWindows() ? QLatin1String(".exe") : QLatin1String(""));
}

inline QString CliPath()
{
    return ProgramPath(QStringLiteral("kestralin-cli"));
}

// What a program printed, with Windows' CR LF line ends as LF.
inline QString PrintedText(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (OnWindows())
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// The lines of a process's output, without the empty entry after the last line end.
inline QStringList LinesOf(const QByteArray& bytes)
{
    QStringList lines = PrintedText(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Ends a program that runs until told to stop (kestralin-sim): SIGTERM, so
// that it ends cleanly; a Windows console program has no window to be asked
// to close, and is ended at once.
inline void StopProgram(QProcess& process)
{
    if (OnWindows())
        process.kill();
    else
        process.terminate();
    process.waitForFinished();
}

// Waits for a started process and gathers what it printed; a process that
// does not end in time is killed and gives the empty result (exit code -1).
inline CliRun FinishCliRun(QProcess& process)
{
    CliRun result;
    if (!process.waitForFinished(CliProcessWaitMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = LinesOf(process.readAllStandardOutput());
    result.err = PrintedText(process.readAllStandardError());
    return result;
}

// workingFolder empty: the test's own current folder.
inline CliRun RunCli(const QStringList& arguments, const QString& workingFolder = QString())
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(CliPath(), arguments);
    return FinishCliRun(process);
}
