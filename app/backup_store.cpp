// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup_store.h"
#include "profile/hex.h"
#include "profile/pro_line.h"
#include "profile/document_check.h"

#include "profile/pro_file.h"
#include "profile/tprofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr char TimeFormat[] = "yyyy-MM-ddTHH-mm-ss";

// Lines of the profile's 78-line text (0-based) that hold each block: its
// comment and its data lines.
constexpr int ConfigFirst = 5, ConfigEnd = 7;
constexpr int PointsFirst = 7, PointsEnd = 24;
constexpr int MessagesFirst = 24, MessagesEnd = 77;

QString safeName(const QString& text)
{
    QString out;
    for (QChar c : text) {
        const bool keep = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('.')
            || c == QLatin1Char('-');
        out += keep ? c : QLatin1Char('-');
    }
    // "." and ".." alone would read as folders.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("unknown");
    return out;
}

bool newerFirst(const BackupEntry& a, const BackupEntry& b)
{
    if (a.time != b.time)
        return a.time > b.time;
    if (a.sequence != b.sequence)
        return a.sequence > b.sequence;
    return a.path > b.path;
}

} // namespace

QString BackupStore::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1String("/backups");
}

BackupStore::BackupStore(const QString& folder)
    : m_folder(folder)
{
}

QString BackupStore::FileNameFor(const QDateTime& time, const QString& port, const QString& model, int sequence)
{
    QString name = time.toString(QLatin1String(TimeFormat)) + QLatin1Char('_') + safeName(port) + QLatin1Char('_')
        + safeName(model);
    if (sequence > 1)
        name += QLatin1Char('_') + QString::number(sequence);
    return name + QLatin1String(".pro");
}

std::optional<BackupEntry> BackupStore::ParseFileName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d)_([A-Za-z0-9+.-]+)_([A-Za-z0-9+.-]+)(?:_(\\d{1,6}))?\\.pro$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    BackupEntry entry;
    entry.time = QDateTime::fromString(m.captured(1), QLatin1String(TimeFormat));
    if (!entry.time.isValid())
        return std::nullopt;
    entry.port = m.captured(2);
    entry.model = m.captured(3);
    entry.sequence = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();
    return entry;
}

FileLines BackupStore::BackupLines(TProfile& profile, ProfileBlocks blocks, const QString& path, const QString& port,
                                   const QString& model)
{
    FileLines written;
    profile.WriteToList(written, path);
    FileLines lines;
    for (int n = 0; n < int(written.size()); ++n) {
        const bool config = n >= ConfigFirst && n < ConfigEnd;
        const bool points = n >= PointsFirst && n < PointsEnd;
        const bool messages = n >= MessagesFirst && n < MessagesEnd;
        if ((config && !blocks.config) || (points && !blocks.points) || (messages && !blocks.messages))
            continue;
        lines << written.at(n);
        if (n == ConfigFirst - 1) {
            lines << QStringLiteral("# Backup of the equipment %1 on %2 before sending").arg(model, port).toLatin1();
            if (!blocks.IsAll())
                lines << QStringLiteral("# Holds only %1: restore with kestralin-cli send --only %1")
                             .arg(ProfileBlocksText(blocks))
                             .toLatin1();
        }
    }
    return lines;
}

QString BackupStore::Save(TProfile& profile, ProfileBlocks blocks, const QString& port, const QString& model,
                          const QDateTime& now, QString* error, const QList<RecordAsRead>& asRead)
{
    // Another meter's send of the same fleet may make the folder at the same
    // moment, and then this attempt fails although the folder is there.
    if (!QDir().mkpath(m_folder) && !QFileInfo(m_folder).isDir()) {
        *error = QStringLiteral("Unable to create the backup folder \"%1\"").arg(QDir::toNativeSeparators(m_folder));
        return QString();
    }
    const QDir dir(m_folder);
    QString path;
    for (int sequence = 1;; ++sequence) {
        path = dir.absoluteFilePath(FileNameFor(now, port, model, sequence));
        if (!QFileInfo::exists(path))
            break;
    }
    FileLines lines = BackupLines(profile, blocks, path, port, model);
    // A record the profile cannot hold as it is (an erased message, a
    // configuration of 0xFF bytes) is kept as the bytes read, so that
    // restoring the backup writes those bytes back.
    FileLines kept;
    for (const RecordAsRead& record : asRead) {
        const QByteArray read = record.data.toUpper();
        for (const QByteArray& line : lines) {
            const ProLine words = ProLine::Split(line);
            if (words.kind != ProLine::Kind::Data || words.word.size() < 8 || HexWord(words.word, 4) != record.address)
                continue;
            if (!read.startsWith(words.word.mid(8)))
                kept << AsReadLine(record.address, read);
            break;
        }
    }
    KeepRecordsAsRead(lines, kept);
    const ProFileResult written = WriteProFile(path, lines);
    if (!written.ok) {
        *error = written.error;
        return QString();
    }
    Prune(safeName(model), now);
    return path;
}

std::optional<ProfileBlocks> BackupStore::BlocksIn(const QString& path, QString* error)
{
    FileLines lines;
    const ProFileResult read = ReadProFile(path, lines);
    if (!read.ok) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    TProfile profile(&lines);
    profile.LoadFromList();
    return BlocksOf(profile);
}

QList<BackupEntry> BackupStore::List() const
{
    QList<BackupEntry> entries;
    const QDir dir(m_folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.pro")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        std::optional<BackupEntry> entry = ParseFileName(file.fileName());
        if (!entry)
            continue;
        entry->path = file.absoluteFilePath();
        entries << *entry;
    }
    std::sort(entries.begin(), entries.end(), newerFirst);
    return entries;
}

QStringList BackupStore::Prune(const QString& model, const QDateTime& now) const
{
    QStringList removed;
    const QDateTime keepAfter = now.addDays(-KeepDays);
    int kept = 0;
    for (const BackupEntry& entry : List()) {
        if (entry.model != model)
            continue;
        if (kept < KeepPerModel || entry.time >= keepAfter) {
            ++kept;
            continue;
        }
        if (QFile::remove(entry.path))
            removed << entry.path;
    }
    return removed;
}
