// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fleet_run.h"

#include "base/file_name.h"
#include "base/time_stamp.h"

#include "app/equipment_reader.h"
#include "app/port_probe.h"
#include "app/transfer_engine.h"
#include "profile/document_check.h"
#include "profile/pro_file.h"
#include "profile/tprofile.h"
#include "link/cancel_token.h"
#include "link/port_table.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <exception>

QList<int> AllPorts()
{
    QList<int> ports;
    for (int index = 0; index < PortSlots; ++index)
        ports << index;
    return ports;
}

QString FleetResult::Text() const
{
    switch (kind) {
    case Kind::Waiting:
        return QStringLiteral("waiting");
    case Kind::Running:
        return QStringLiteral("working");
    case Kind::Sent:
        return QStringLiteral("sent");
    case Kind::Verified:
        return QStringLiteral("sent and verified");
    case Kind::NotVerified:
        return detail.isEmpty() ? QStringLiteral("not verified") : QStringLiteral("not verified: %1").arg(detail);
    case Kind::Received:
        return file.isEmpty() ? QStringLiteral("received")
                              : QStringLiteral("received into %1").arg(QDir::toNativeSeparators(file));
    case Kind::Failed: {
        const QString where = failedLine <= 0 ? QStringLiteral("failed")
                              : failedRead    ? QStringLiteral("failed at read %1").arg(failedLine)
                                              : QStringLiteral("failed at line %1").arg(failedLine);
        return detail.isEmpty() ? where : QStringLiteral("%1: %2").arg(where, detail);
    }
    case Kind::Stopped:
        return QStringLiteral("stopped");
    case Kind::Equal:
        return QStringLiteral("equal to the file");
    case Kind::Differs:
        return detail.isEmpty() ? QStringLiteral("differs") : QStringLiteral("differs: %1").arg(detail);
    }
    return QString();
}

struct FleetRun::Line : FleetLineSink {
    FleetRun* run = nullptr;
    int row = 0;
    std::shared_ptr<CancelToken> stop = std::make_shared<CancelToken>();
    std::unique_ptr<QFile> log;
    QString logError; // set once when the log file could not be written
    FleetResult result;
    std::thread thread;
    bool finished = false;

    void Log(const QString& line) override
    {
        // The file first: what the meter did is kept even if the program dies.
        if (log && log->isOpen()) {
            const QByteArray bytes = (line + QLatin1String("\r\n")).toUtf8();
            if (log->write(bytes) != bytes.size() || !log->flush()) {
                logError = log->errorString();
                log->close();
            }
        }
        std::lock_guard lock(run->m_mutex);
        if (run->m_observer)
            run->m_observer->MeterLog(row, line);
    }

    void Progress(int done, int total) override
    {
        std::lock_guard lock(run->m_mutex);
        if (run->m_observer)
            run->m_observer->MeterProgress(row, done, total);
    }

    void Phase(TransferPhase phase) override
    {
        std::lock_guard lock(run->m_mutex);
        if (run->m_observer)
            run->m_observer->MeterPhase(row, phase);
    }
};

FleetRun::FleetRun(QList<FleetMeter> meters, Observer* observer)
    : m_meters(std::move(meters))
    , m_observer(observer)
{
}

FleetRun::~FleetRun()
{
    Stop();
    Wait();
}

QString FleetRun::DefaultLogDir()
{
    return QDir::current().absoluteFilePath(QStringLiteral("fleet-%1").arg(QDate::currentDate().toString(Qt::ISODate)));
}

bool FleetRun::Start(const Job& job, const QString& logDir, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        m_lines.clear();
        return false;
    };
    const QFileInfo dirInfo(logDir);
    if (dirInfo.exists() && !dirInfo.isDir())
        return fail(QStringLiteral("Unable to keep the logs in \"%1\": it is not a folder").arg(logDir));
    if (!QDir().mkpath(logDir))
        return fail(QStringLiteral("Unable to create the log folder \"%1\"").arg(logDir));
    for (int row = 0; row < m_meters.size(); ++row) {
        auto line = std::make_unique<Line>();
        line->run = this;
        line->row = row;
        line->log = std::make_unique<QFile>(QDir(logDir).absoluteFilePath(PortLogFileName(m_meters[row].portName)));
        const QFileInfo info(line->log->fileName());
        if (info.exists() && !info.isFile())
            return fail(QStringLiteral("Unable to write the log \"%1\": it is not a regular file").arg(info.filePath()));
        if (!line->log->open(QIODevice::WriteOnly | QIODevice::Append))
            return fail(QStringLiteral("Unable to write the log \"%1\": %2").arg(info.filePath(), line->log->errorString()));
        line->result.kind = FleetResult::Kind::Waiting;
        m_lines.push_back(std::move(line));
    }
    for (auto& line : m_lines)
        line->thread = std::thread(&FleetRun::Run, this, line.get(), job);
    return true;
}

void FleetRun::Run(Line* line, Job job)
{
    const FleetMeter& meter = m_meters[line->row];
    {
        std::lock_guard lock(m_mutex);
        line->result.kind = FleetResult::Kind::Running;
        if (m_observer)
            m_observer->MeterStarted(line->row);
    }
    QElapsedTimer clock;
    clock.start();
    FleetResult result;
    try {
        result = job(meter, *line, line->stop);
    } catch (const std::exception& e) {
        result.kind = FleetResult::Kind::Failed;
        result.detail = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.kind = FleetResult::Kind::Failed;
        result.detail = QStringLiteral("unexpected failure");
    }
    // A meter the stop broke off is stopped, not failed; a read-back that
    // found a field otherwise than sent before the stop says so.
    if (line->stop->Cancelled() && !result.Succeeded() && result.differences.isEmpty())
        result.kind = FleetResult::Kind::Stopped;
    result.seconds = double(clock.elapsed()) / 1000.0;
    if (!line->logError.isEmpty() && result.detail.isEmpty())
        result.detail = QStringLiteral("log not written: %1").arg(line->logError);
    if (line->log)
        line->log->close();
    std::lock_guard lock(m_mutex);
    line->result = result;
    line->finished = true;
    if (m_observer)
        m_observer->MeterFinished(line->row, result);
}

void FleetRun::Stop()
{
    for (auto& line : m_lines)
        line->stop->Cancel();
}

void FleetRun::Wait()
{
    for (auto& line : m_lines) {
        if (line->thread.joinable())
            line->thread.join();
    }
}

bool FleetRun::Finished() const
{
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines) {
        if (!line->finished)
            return false;
    }
    return true;
}

QList<FleetResult> FleetRun::Results() const
{
    std::lock_guard lock(m_mutex);
    QList<FleetResult> results;
    for (const auto& line : m_lines)
        results << line->result;
    return results;
}

QString FleetRun::LogPath(int row) const
{
    return row >= 0 && std::size_t(row) < m_lines.size() && m_lines[std::size_t(row)]->log
               ? m_lines[std::size_t(row)]->log->fileName()
               : QString();
}

QString FreeProfileName(const QString& folder, const QString& portName, const QByteArray& modelName)
{
    // Model names come from the model table; anything else is kept out of a file name all the same.
    QString model;
    for (char c : modelName) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                           || c == '-' || c == '_' || c == '.';
        model += plain ? QLatin1Char(c) : QLatin1Char('_');
    }
    if (model.isEmpty() || model.startsWith(QLatin1Char('.')))
        model.prepend(QLatin1Char('_'));
    const QDir dir(folder);
    const QString stem = portName + QLatin1Char('_') + model;
    QString name = dir.absoluteFilePath(stem + QLatin1String(".pro"));
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = dir.absoluteFilePath(QStringLiteral("%1-%2.pro").arg(stem).arg(n));
    return name;
}

namespace {

// An engine's lines, progress and phases into the meter's own sink. A Send
// counts up to three times (the backup's reads, the lines, the read-back);
// its phase events say which count runs.
class EngineToFleet : public TransferSink {
public:
    EngineToFleet(FleetLineSink& sink, TransferPhase firstPhase) : m_sink(sink) { m_sink.Phase(firstPhase); }
    void EngineLog(const QString& line) override { m_sink.Log(line); }
    void EngineProgress(int done, int total) override { m_sink.Progress(done, total); }
    void PhaseBegun(const QString&, TransferPhase phase, int) override { m_sink.Phase(phase); }

private:
    FleetLineSink& m_sink;
};

// Message 0 of a received profile names the model of that meter.
class MeterModel : public DetectedModelSource {
public:
    explicit MeterModel(int code) : m_code(code == ModelKestralin || code == ModelKestralinPlus ? code : ModelUnknown) {}
    int GetDetectedModel() const override { return m_code; }

private:
    int m_code;
};

QString MeterLine(const FleetMeter& meter)
{
    return QStringLiteral("%1 (%2) -> %3 ver%4")
        .arg(meter.portName, meter.devicePath, QString::fromLatin1(meter.modelName),
             QString::fromLatin1(meter.version.text));
}

void FillFailure(const FleetMeter& meter, const TransferResult& transfer, FleetResult* result)
{
    (void)meter;
    result->kind = FleetResult::Kind::Failed;
    result->failedLine = transfer.failedAt;
    // The row names the port already: the reason alone. A line the meter
    // only refused or left unanswered, without the link's word, says nothing more.
    result->detail = transfer.problem.error == LinkError::None && transfer.status == TransferResult::Status::Failed
                         ? QString()
                         : transfer.problem.reason;
}

} // namespace

QList<QByteArray> FleetLinesFor(const TProfile& profile, const QString& sentName, int modelCode)
{
    TProfile copy = profile;
    const MeterModel model(modelCode);
    copy.SetModelSource(&model);
    if (modelCode == ModelKestralin || modelCode == ModelKestralinPlus)
        copy.SetModelMessage();
    FileLines lines;
    copy.WriteToList(lines, sentName);
    copy.SetModelSource(nullptr);
    return lines;
}

FleetRun::Job FleetSendJob(const TProfile& profile, const QString& sentName, const FleetSendOptions& options)
{
    // Each meter's thread copies this snapshot; nobody writes to it.
    auto snapshot = std::make_shared<const TProfile>(profile);
    return [snapshot, sentName, options](const FleetMeter& meter, FleetLineSink& sink,
                                         const std::shared_ptr<const CancelToken>& stop) {
        EngineToFleet toFleet(sink, TransferPhase::Sending);
        sink.Log(QLatin1String("Tools: send data started at ") + TimeStamp());
        sink.Log(MeterLine(meter));
        FileLines lines = FleetLinesFor(*snapshot, sentName, meter.modelCode);
        KeepRecordsAsRead(lines, options.asRead);
        TransferEngine engine(toFleet, meter.portIndex, StoppablePort(stop));
        engine.SetAccessCode(options.accessCode);
        SendOptions send;
        send.only = options.only;
        send.verify = options.verify;
        send.backup = options.backup;
        send.backupFolder = options.backupFolder;
        send.modelName = QString::fromLatin1(meter.modelName);
        const TransferResult transfer = engine.Send(lines, sentName, send);
        FleetResult result;
        switch (transfer.status) {
        case TransferResult::Status::Ok:
            result.kind = options.verify ? FleetResult::Kind::Verified : FleetResult::Kind::Sent;
            break;
        case TransferResult::Status::VerifyFailed:
            // Every line went out, but what the meter holds is not what was sent.
            result.kind = FleetResult::Kind::NotVerified;
            for (const ProfileDifference& d : transfer.differences)
                result.differences << DifferenceLine(d, QStringLiteral("sent"), QStringLiteral("read"));
            result.fields = transfer.differences;
            result.unverified = transfer.unverified;
            if (!transfer.differences.isEmpty())
                result.detail = transfer.differences.size() == 1
                                    ? QStringLiteral("1 field differs")
                                    : QStringLiteral("%1 fields differ").arg(transfer.differences.size());
            else if (!transfer.unverified.isEmpty())
                result.detail = QStringLiteral("%1 not read back").arg(transfer.unverified.join(QLatin1String(", ")));
            break;
        case TransferResult::Status::BackupFailed:
            result.kind = FleetResult::Kind::Failed;
            result.detail = QStringLiteral("no backup, nothing sent: %1").arg(transfer.reason);
            break;
        default:
            FillFailure(meter, transfer, &result);
            break;
        }
        result.backup = transfer.backupPath;
        sink.Log(QLatin1String("Tools: send data exit at ") + TimeStamp());
        return result;
    };
}

FleetRun::Job FleetReceiveJob(const QString& folder, const QByteArray& accessCode)
{
    return [folder, accessCode](const FleetMeter& meter, FleetLineSink& sink,
                                const std::shared_ptr<const CancelToken>& stop) {
        EngineToFleet toFleet(sink, TransferPhase::Receiving);
        sink.Log(QLatin1String("Tools: receive data started at ") + TimeStamp());
        sink.Log(MeterLine(meter));
        TransferEngine engine(toFleet, meter.portIndex, StoppablePort(stop));
        engine.SetAccessCode(accessCode);
        const MeterModel model(meter.modelCode);
        FileLines lines;
        TProfile profile(&lines, &model);
        profile.SetDefaults();
        const TransferResult transfer = engine.Receive(profile);
        FleetResult result;
        if (!transfer.ok()) {
            FillFailure(meter, transfer, &result);
            result.failedRead = true;
        } else {
            // The name is chosen only now, so a failed meter leaves no file.
            const QString path = FreeProfileName(folder, meter.portName, meter.modelName);
            profile.WriteToList(lines, path);
            const ProFileResult written = WriteProFile(path, lines);
            if (written.ok) {
                result.kind = FleetResult::Kind::Received;
                result.file = path;
                sink.Log(QLatin1String("file saved as ") + path);
            } else {
                result.kind = FleetResult::Kind::Failed;
                result.detail = written.error;
                sink.Log(written.error);
            }
        }
        sink.Log(QLatin1String("Tools: receive data exit at ") + TimeStamp());
        return result;
    };
}

FleetRun::Job FleetVerifyJob(const TProfile& profile, ProfileBlocks blocks, const QByteArray& accessCode)
{
    // Each meter's thread copies this snapshot; nobody writes to it.
    auto snapshot = std::make_shared<const TProfile>(profile);
    return [snapshot, blocks, accessCode](const FleetMeter& meter, FleetLineSink& sink,
                                          const std::shared_ptr<const CancelToken>& stop) {
        EngineToFleet toFleet(sink, TransferPhase::Reading);
        sink.Log(QLatin1String("Tools: compare with equipment started at ") + TimeStamp());
        sink.Log(MeterLine(meter));
        TransferEngine engine(toFleet, meter.portIndex, StoppablePort(stop));
        engine.SetAccessCode(accessCode);
        // What a Send of the file to this meter would write: message 0 names its model.
        TProfile expected = *snapshot;
        const MeterModel model(meter.modelCode);
        expected.SetModelSource(&model);
        if (meter.modelCode == ModelKestralin || meter.modelCode == ModelKestralinPlus)
            expected.SetModelMessage();
        const EquipmentReadResult read = engine.Read(blocks);
        FleetResult result;
        for (const QString& problem : read.problems)
            sink.Log(QLatin1String("compare: ") + problem);
        result.fields = DiffProfiles(expected, read.profile, read.read);
        for (const ProfileDifference& d : result.fields) {
            result.differences << DifferenceLine(d, QStringLiteral("file"), QStringLiteral("meter"));
            sink.Log(QLatin1String("compare: ") + result.differences.last());
        }
        if (read.complete && result.fields.isEmpty()) {
            result.kind = FleetResult::Kind::Equal;
            sink.Log(QStringLiteral("compare: no differences"));
        } else if (read.read == ProfileRecords() && read.lineFailed) {
            // Nothing could be read at all: the line failed, not the comparison.
            result.kind = FleetResult::Kind::Failed;
            result.failedRead = true;
            result.detail = read.problems.join(QLatin1String("; "));
        } else {
            result.kind = FleetResult::Kind::Differs;
            const ProfileRecords wanted = ProfileRecords::Of(blocks);
            if (wanted.config && !read.read.config)
                result.unverified << QStringLiteral("configuration");
            for (int k = 0; k < PointCount; ++k) {
                if (wanted.points[std::size_t(k)] && !read.read.points[std::size_t(k)])
                    result.unverified << QStringLiteral("point %1").arg(k + 1);
            }
            for (int i = 0; i < MessageCount; ++i) {
                if (wanted.messages[std::size_t(i)] && !read.read.messages[std::size_t(i)])
                    result.unverified << QStringLiteral("message %1").arg(i);
            }
            QStringList said;
            if (!result.fields.isEmpty())
                said << DifferenceCountText(result.fields.size());
            if (!result.unverified.isEmpty())
                said << QStringLiteral("%1 record(s) not read").arg(result.unverified.size());
            result.detail = said.join(QLatin1String(", "));
            if (!result.fields.isEmpty())
                sink.Log(QLatin1String("compare: ") + DifferenceCountText(result.fields.size()));
        }
        sink.Log(QLatin1String("Tools: compare with equipment exit at ") + TimeStamp());
        return result;
    };
}
