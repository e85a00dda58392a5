// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session_log.h"

#include "app/frontend.h"
#include "base/time_stamp.h"
#include "base/program_info.h"
#include "base/whole_file.h"
#include "profile/number_format.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const char* const ErrorCaption = "Kestralin error";
}

SessionLog::SessionLog(FrontEnd& ui)
    : m_ui(ui)
{
}

void SessionLog::Log(const QString& entry)
{
    {
        const std::lock_guard lock(m_mutex);
        m_log.append(entry);
    }
    m_ui.AppendLog(entry);
}

void SessionLog::Start()
{
    {
        const std::lock_guard lock(m_mutex);
        m_log.clear();
    }
    Log(QLatin1String(ProgramName) + QLatin1String(" - v") + QLatin1String(ProgramVersion));
    Log(QLatin1String(ProgramNotice));
    Log(QLatin1String("Started at ") + TimeStamp());
    m_startTime = std::time(nullptr);
}

void SessionLog::End()
{
    Log(QLatin1String("Ended at ") + TimeStamp());
    const std::time_t endTime = std::time(nullptr);
    Log(ElapsedTimeLine(double(endTime - m_startTime)));
}

QString SessionLog::FileName()
{
    return QLatin1String(ProgramName) + QLatin1String(".LOG");
}

QString SessionLog::ElapsedTimeLine(double seconds)
{
    // "%5.2f" with the user's decimal separator, as every number of the log.
    return QStringLiteral("Elapsed time: %1 seconds").arg(LocaleDecimal(qRound64(seconds * 100), 2, 2), 5);
}

bool SessionLog::WriteTo(const QString& path, QString* error) const
{
    QByteArray text;
    QStringList entries;
    {
        const std::lock_guard lock(m_mutex);
        entries = m_log;
    }
    for (QString entry : entries) {
        // An entry holding a line break is two lines of the file.
        entry.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        entry.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        text += entry.toUtf8();
        text += "\r\n";
    }
    if (const std::optional<QString> reason = WriteWholeFile(path, text)) {
        *error = *reason;
        return false;
    }
    return true;
}

bool SessionLog::WriteFile()
{
    // The log goes into the current folder; where that cannot be written (a
    // read-only install folder), into the user's data folder instead.
    const QString here = QDir::current().absoluteFilePath(FileName());
    QString error;
    if (WriteTo(here, &error)) {
        m_filePath = here;
        return true;
    }
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString fallbackError;
    if (!dataFolder.isEmpty() && QDir().mkpath(dataFolder)) {
        const QString there = QDir(dataFolder).absoluteFilePath(FileName());
        if (WriteTo(there, &fallbackError)) {
            m_filePath = there;
            m_ui.ShowMessage(QStringLiteral("The log file could not be written to %1: %2\nIt was written to %3 instead.")
                                 .arg(QDir::toNativeSeparators(here), error, QDir::toNativeSeparators(there)),
                             QLatin1String(ApplicationTitle), MessageButtons::Ok, MessageIcon::Warning);
            return true;
        }
        fallbackError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(there), fallbackError);
    } else {
        fallbackError = QStringLiteral("%1: the folder cannot be created").arg(QDir::toNativeSeparators(dataFolder));
    }
    m_filePath.clear();
    m_ui.ShowMessage(QStringLiteral("Unable to write the log file %1: %2\nNor could it be written to %3")
                         .arg(QDir::toNativeSeparators(here), error, fallbackError),
                     QLatin1String(ErrorCaption), MessageButtons::Ok, MessageIcon::Stop);
    return false;
}
