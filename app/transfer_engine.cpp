// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transfer_engine.h"

#include "app/backup_store.h"
#include "app/equipment_reader.h"
#include "app/model_table.h"
#include "app/port_probe.h"
#include "app/send_line.h"
#include "link/protocol.h"
#include "link/serial_port.h"
#include "profile/document_check.h"
#include "profile/hex.h"
#include "profile/tprofile.h"

#include <QDateTime>
#include <QDir>
#include <QStringDecoder>

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace {

constexpr int ConfigByteCount = 0x016;
constexpr int PointByteCount = 0x014;

using Reads = std::vector<std::pair<std::uint16_t, int>>;

QString latin1(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// Thrown between two lines or reads once the sink asks to stop; caught
// where the transfer ends, so the line in progress always completes.
struct TransferInterrupted : std::exception {
    const char* what() const noexcept override { return "interrupted"; }
};

QString ErrorReason(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

// The block a memory write goes to, as the decoders tell it by address.
ProfileBlock blockOfWrite(const QByteArray& command)
{
    const std::uint16_t address = HexWord(command, 4);
    if (address >= ConfigAddress)
        return ProfileBlock::Config;
    if (address >= PointsAddress)
        return ProfileBlock::Points;
    return ProfileBlock::Messages;
}

QList<QByteArray> writesOf(const FileLines& lines)
{
    QList<QByteArray> commands;
    for (const QByteArray& line : lines) {
        const SendLine parsed = ClassifySendLine(line);
        if (parsed.kind == SendLine::Kind::Command && parsed.command.startsWith("*E2P"))
            commands << parsed.command;
    }
    return commands;
}

ProfileBlocks blocksWith(const ProfileRecords& records)
{
    ProfileBlocks blocks = ProfileBlocks::None();
    blocks.config = records.config;
    for (bool p : records.points)
        blocks.points = blocks.points || p;
    for (bool m : records.messages)
        blocks.messages = blocks.messages || m;
    return blocks;
}

} // namespace

FileLines LinesOfBlocks(const FileLines& lines, ProfileBlocks blocks)
{
    static const std::pair<const char*, ProfileBlock> Sections[] = {
        {"# Configuration data:", ProfileBlock::Config},
        {"# Detection points data:", ProfileBlock::Points},
        {"# Text messages data:", ProfileBlock::Messages},
    };
    FileLines kept;
    for (const QByteArray& line : lines) {
        bool keep = true;
        const SendLine parsed = ClassifySendLine(line);
        if (parsed.kind == SendLine::Kind::Command && parsed.command.startsWith("*E2P")) {
            keep = blocks.Has(blockOfWrite(parsed.command));
        } else {
            for (const auto& [title, block] : Sections) {
                if (line.trimmed() == title)
                    keep = blocks.Has(block);
            }
        }
        if (keep)
            kept << line;
    }
    return kept;
}

QString FileLineText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

TransferEngine::TransferEngine(TransferSink& sink, int portIndex)
    : m_sink(sink), m_port(std::make_unique<SerialPort>())
{
    m_port->SelectPort(portIndex);
}

TransferEngine::TransferEngine(TransferSink& sink, int portIndex, std::unique_ptr<SerialPort> port)
    : m_sink(sink), m_port(std::move(port))
{
    m_port->SelectPort(portIndex);
}

TransferEngine::~TransferEngine()
{
    Close();
}

int TransferEngine::PortIndex() const
{
    return m_port->PortIndex();
}

QString TransferEngine::PortName() const
{
    return m_port->PortName();
}

QString TransferEngine::SilentReason(const SerialPort& port, const QByteArray& nameReply)
{
    const QByteArray name = nameReply.contains('*') ? ModelNameFromReply(nameReply) : QByteArray();
    if (!name.isEmpty())
        return QStringLiteral("answers \"%1\", not a known model").arg(QString::fromLatin1(name));
    switch (port.LastError()) {
    case LinkError::Timeout:
        // A reply that did not come after the ACK says so itself.
        if (port.LastErrorReason() != LinkErrorReason(LinkError::Timeout, QString()))
            return port.LastErrorReason();
        [[fallthrough]];
    case LinkError::None:
        return QStringLiteral("no answer (no XON within %1 s)")
            .arg(WaitMissLimit * (ReadTimeoutMultiplierMs + ReadTimeoutConstantMs) / 1000.0, 0, 'f', 1);
    default:
        return port.LastErrorReason();
    }
}

TransferProblem TransferEngine::ReportProblem(int line, const QString& lineText, const QString& fallbackReason)
{
    TransferProblem problem;
    problem.error = m_port->LastError();
    problem.port = PortName();
    problem.device = m_port->DevicePath();
    problem.line = line;
    problem.lineText = lineText;
    problem.reason = problem.error == LinkError::None ? fallbackReason : m_port->LastErrorReason();
    LogLinkProblem();
    m_sink.ProblemFound(problem);
    return problem;
}

bool TransferEngine::IsLoggedLinkError(LinkError error)
{
    return error != LinkError::None && error != LinkError::NotMapped && error != LinkError::Timeout
           && error != LinkError::Rejected && error != LinkError::Malformed;
}

void TransferEngine::LogLinkProblem()
{
    if (IsLoggedLinkError(m_port->LastError()))
        m_sink.EngineLog(m_port->LastErrorText());
}

bool TransferEngine::Open()
{
    const bool opened = m_port->OpenPort();
    if (!opened)
        ReportProblem(0, QString(), QString());
    else
        m_port->ConfigurePort(); // on a closed port it would only replace the reason with "not open"
    return opened;
}

void TransferEngine::Close()
{
    if (m_port)
        m_port->ClosePort();
}

// ---------------------------------------------------------------- send

TransferResult TransferEngine::Send(const FileLines& allLines, const QString& sentName, const SendOptions& options)
{
    const FileLines lines = options.only.IsAll() ? allLines : LinesOfBlocks(allLines, options.only);
    TransferResult result;
    result.total = int(lines.size());
    result.failedAt = 1; // an interruption during the backup comes before the first line
    Open();
    try {
        m_port->SendCommand(m_accessCode, true); // secret: "**" in the serial trace
        if (options.backup && !BackUp(lines, options, result)) {
            Close();
            result.failedAt = 0;
            return result;
        }
        result.failedAt = 0;
        bool ok = true;
        m_sink.PhaseBegun(PortName(), TransferPhase::Sending, result.total);
        for (int k = 0; k < result.total && ok; ++k) {
            if (m_sink.StopRequested()) {
                result.failedAt = k + 1;
                throw TransferInterrupted();
            }
            const QByteArray& line = lines.at(k);
            const SendLine parsed = ClassifySendLine(line);
            if (parsed.kind == SendLine::Kind::Incomplete) {
                ok = false;
            } else if (parsed.kind == SendLine::Kind::Command) {
                ++result.sentCommands;
                ok = m_port->SendCommand(parsed.command);
            }
            if (ok) {
                m_sink.EngineLog(FileLineText(line) + QLatin1String(" OK"));
            } else {
                m_sink.EngineLog(QLatin1String("error at: ") + FileLineText(line));
                result.status = TransferResult::Status::Failed;
                result.failedAt = k + 1;
                if (m_port->LastError() != LinkError::None)
                    result.reason = m_port->LastErrorText();
                result.problem = ReportProblem(k + 1, FileLineText(line),
                                               parsed.kind == SendLine::Kind::Incomplete
                                                   ? QStringLiteral("a \"send\" line without a command")
                                                   : QStringLiteral("the equipment refused it or did not answer"));
            }
            m_sink.EngineProgress(k + 1, result.total);
        }
        if (ok) {
            m_sink.EngineLog(sentName + QLatin1String(" sent to remote equipment"));
            m_sink.EngineLog(QStringLiteral("processed %1 data lines of %2").arg(result.sentCommands).arg(result.total));
            if (options.verify) {
                result.failedAt = result.total + 1; // an interruption now comes after the last line
                Verify(lines, result);
                result.failedAt = 0;
            }
            // An equipment that holds something else than was sent is not
            // restarted into it.
            if (result.ok())
                m_port->SendCommand("*RST");
        }
    } catch (const TransferInterrupted&) {
        // What went out stays; the equipment is not restarted into half a profile.
        result.status = TransferResult::Status::Interrupted;
        if (result.failedAt <= 0)
            result.failedAt = 1;
        m_sink.EngineLog(result.failedAt > result.total
                             ? QStringLiteral("interrupted after line %1 of %1; the equipment was not restarted").arg(result.total)
                             : QStringLiteral("interrupted at line %1 of %2; the equipment was not restarted")
                                   .arg(result.failedAt)
                                   .arg(result.total));
    } catch (const std::exception& e) {
        result.status = TransferResult::Status::Error;
        result.reason = ErrorReason(e);
        result.problem.port = PortName();
        result.problem.device = m_port->DevicePath();
        result.problem.reason = result.reason;
        m_sink.ProblemFound(result.problem);
    }
    Close();
    return result;
}

bool TransferEngine::BackUp(const FileLines& lines, const SendOptions& options, TransferResult& result)
{
    // What is about to be overwritten: the blocks the lines write to.
    const ProfileBlocks blocks = blocksWith(RecordsWritten(writesOf(lines)));
    if (blocks.IsEmpty())
        return true; // nothing will be written
    m_sink.EngineLog(QStringLiteral("backing up the equipment (%1)...").arg(ProfileBlocksText(blocks)));
    m_sink.PhaseBegun(PortName(), TransferPhase::BackingUp, 0);
    EquipmentReadResult read = ReadEquipment(
        *m_port, blocks,
        [this](int done, int total, const QByteArray&) {
            m_sink.EngineIdle();
            m_sink.EngineProgress(done, total);
            if (m_sink.StopRequested())
                throw TransferInterrupted();
        },
        OnFailure::StopOnLine);
    QString error;
    // Only a read the line fails stops the Send; a record that does not
    // decode is kept as the bytes read.
    if (read.lineFailed) {
        error = read.problems.join(QLatin1String("; "));
        if (IsLoggedLinkError(m_port->LastError())) // a wrong answer is in the problem already
            error += QLatin1String(" (") + m_port->LastErrorText() + QLatin1Char(')');
    } else {
        const QString model = options.modelName.isEmpty() ? m_identity.modelName : options.modelName;
        BackupStore store(options.backupFolder.isEmpty() ? BackupStore::DefaultFolder() : options.backupFolder);
        result.backupPath =
            store.Save(read.profile, blocks, PortName(), model, QDateTime::currentDateTime(), &error, read.asRead);
    }
    if (result.backupPath.isEmpty()) {
        m_sink.EngineLog(QLatin1String("ERROR: unable to back up the equipment, nothing sent: ") + error);
        result.status = TransferResult::Status::BackupFailed;
        result.reason = error;
        return false;
    }
    m_sink.EngineLog(QLatin1String("equipment backed up to ") + QDir::toNativeSeparators(result.backupPath));
    return true;
}

void TransferEngine::Verify(const FileLines& allLines, TransferResult& result)
{
    // Records sent as bytes read (a restored backup of an erased record) are
    // read back and compared byte for byte; the rest field by field.
    FileLines lines;
    FileLines asReadLines;
    for (const QByteArray& line : allLines)
        (line.contains(AsReadMark) ? asReadLines : lines) << line;
    const QList<QByteArray> rawWrites = writesOf(asReadLines);
    const QList<QByteArray> writes = writesOf(lines);
    const ProfileRecords written = RecordsWritten(writes);
    // What the lines carried, read by the profile's own reader.
    TProfile sent(nullptr);
    sent.SetDefaults();
    for (const QByteArray& command : writes)
        sent.ParseLine("send " + command);

    m_sink.EngineLog(QStringLiteral("verifying: reading back what was sent..."));
    m_sink.PhaseBegun(PortName(), TransferPhase::Verifying, 0);
    const EquipmentReadResult read = ReadEquipment(*m_port, written, [this](int done, int total, const QByteArray&) {
        m_sink.EngineIdle();
        m_sink.EngineProgress(done, total);
        if (m_sink.StopRequested())
            throw TransferInterrupted();
    });
    VerifyResult verify = CompareReadBack(sent, read);
    if (!rawWrites.isEmpty()) {
        const EquipmentReadResult rawRead =
            ReadEquipment(*m_port, RecordsWritten(rawWrites), [this](int, int, const QByteArray&) {
                m_sink.EngineIdle();
                if (m_sink.StopRequested())
                    throw TransferInterrupted();
            });
        for (const QByteArray& command : rawWrites) {
            const std::uint16_t address = HexWord(command, 4);
            const QByteArray sentBytes = command.mid(8).toUpper();
            bool same = false;
            for (const RecordAsRead& back : rawRead.asRead)
                same = same || (back.address == address && back.data.toUpper().startsWith(sentBytes));
            if (!same)
                verify.unverified << QStringLiteral("the record at %1 (sent as read)")
                                         .arg(QString::number(address, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
    }
    result.differences = verify.differences;
    result.unverified = verify.unverified;
    for (const ProfileDifference& d : verify.differences)
        m_sink.EngineLog(QLatin1String("verify: ") + DifferenceLine(d, QStringLiteral("sent"), QStringLiteral("read")));
    for (const QString& problem : verify.unverified)
        m_sink.EngineLog(QLatin1String("verify: ") + problem + QLatin1String(", unverified"));
    const int records = int(ProfileReads(written).size()) + int(rawWrites.size());
    if (verify.Passed()) {
        m_sink.EngineLog(QStringLiteral("verified: %1 records read back as sent").arg(records));
        return;
    }
    result.status = TransferResult::Status::VerifyFailed;
    QStringList what;
    if (!verify.differences.isEmpty())
        what << DifferenceCountText(verify.differences.size());
    if (!verify.unverified.isEmpty())
        what << QStringLiteral("not everything could be read back");
    m_sink.EngineLog(QStringLiteral("ERROR: verify failed, %1; the equipment was not restarted")
                         .arg(what.join(QLatin1String(", "))));
}

EquipmentReadResult TransferEngine::Read(ProfileBlocks blocks)
{
    Open();
    EquipmentReadResult read;
    try {
        m_port->SendCommand(m_accessCode, true); // secret: "**" in the serial trace
        m_sink.PhaseBegun(PortName(), TransferPhase::Reading, 0);
        read = ReadEquipment(*m_port, blocks, [this](int done, int total, const QByteArray&) {
            m_sink.EngineIdle();
            m_sink.EngineProgress(done, total);
            if (m_sink.StopRequested())
                throw TransferInterrupted();
        });
        if (!read.complete && IsLoggedLinkError(m_port->LastError()))
            read.problems << m_port->LastErrorText();
    } catch (const TransferInterrupted&) {
        read.complete = false;
        read.problems << QStringLiteral("interrupted");
    } catch (const std::exception& e) {
        read.complete = false;
        read.problems << ErrorReason(e);
    }
    Close();
    return read;
}

// ---------------------------------------------------------------- receive

int TransferEngine::ReceiveReadCount()
{
    return 1 + PointCount + MessageCount;
}

TransferResult TransferEngine::Receive(TProfile& profile)
{
    TransferResult result;
    result.total = ReceiveReadCount();
    Open();

    // The message area's layout is the one the profile gives (the defaults).
    const Reads configReads { { ConfigAddress, ConfigByteCount } };
    Reads pointReads;
    for (int k = 0; k < PointCount; ++k)
        pointReads.emplace_back(std::uint16_t(PointsAddress + PointSize * k), PointByteCount);
    Reads messageReads;
    std::uint32_t address = MessagesAddress;
    for (int i = 0; i < MessageCount; ++i) {
        const int count = int(profile.GetMessageMaxLen(i)) + 1;
        messageReads.emplace_back(std::uint16_t(address), count);
        address += std::uint32_t(count);
    }

    int readsDone = 0;
    // Reads (address, byte count) in order; the rest of a block is not read
    // after a failed read. A read is taken only when its reply is exactly
    // what was asked for (SerialPort::Ask, tried twice); otherwise its
    // record keeps its default and the reason is logged.
    const auto readBlock = [&](const char* loadingLine, const Reads& reads, const char* block, const char* record,
                               int firstNumber) {
        m_sink.EngineLog(QLatin1String(loadingLine));
        const int blockEnd = readsDone + int(reads.size());
        int number = firstNumber;
        for (const auto& [at, count] : reads) {
            m_sink.EngineIdle();
            if (m_sink.StopRequested()) {
                result.failedAt = readsDone + 1;
                throw TransferInterrupted();
            }
            const QByteArray command = MemoryReadCommand(at, count);
            QByteArray buffer;
            const bool ok = m_port->Ask(command, LongQueryLimit, MemoryReplyForm(count), &buffer, QueryTries);
            // The reply taken, or the command of a read that failed.
            m_sink.EngineLog(latin1(ok ? buffer : command));
            m_sink.EngineProgress(++readsDone, result.total);
            if (!ok) {
                // What the equipment answered wrong is said here; a device
                // that failed is said by LogLinkProblem.
                if (!IsLoggedLinkError(m_port->LastError())) {
                    const QString what = reads.size() > 1 ? QStringLiteral("%1 %2").arg(QLatin1String(record)).arg(number)
                                                          : QLatin1String(record);
                    m_sink.EngineLog(QStringLiteral("%1 not read: %2").arg(what, m_port->LastErrorReason()));
                }
                const bool first = result.failedAt == 0;
                if (first) {
                    result.failedAt = readsDone;
                    if (m_port->LastError() != LinkError::None)
                        result.reason = m_port->LastErrorText();
                }
                const TransferProblem problem =
                    ReportProblem(readsDone, QString(), QStringLiteral("the equipment did not answer the read"));
                if (first)
                    result.problem = problem;
                readsDone = blockEnd;
                result.failedBlocks << QLatin1String(block);
                return false;
            }
            profile.ApplyMemoryImage(at, buffer.mid(MemoryReplyPrefix));
            ++number;
        }
        return true;
    };

    try {
        m_port->SendCommand(m_accessCode, true); // secret: "**" in the serial trace
        m_sink.PhaseBegun(PortName(), TransferPhase::Receiving, result.total);
        int failedBlocks = 0;
        failedBlocks += readBlock("loading configuration data...", configReads, "configuration", "configuration", 0) ? 0 : 1;
        failedBlocks += readBlock("loading identification points data...", pointReads, "detection points", "point", 1) ? 0 : 1;
        failedBlocks += readBlock("loading text messages data...", messageReads, "text messages", "message", 0) ? 0 : 1;
        if (failedBlocks > 0) {
            result.status = TransferResult::Status::Failed;
        } else {
            m_sink.EngineLog(QStringLiteral("received data from remote equipment"));
        }
    } catch (const TransferInterrupted&) {
        result.status = TransferResult::Status::Interrupted;
        m_sink.EngineLog(QStringLiteral("interrupted at read %1 of %2").arg(result.failedAt).arg(result.total));
    } catch (const std::exception& e) {
        result.status = TransferResult::Status::Error;
        result.reason = ErrorReason(e);
        result.problem.port = PortName();
        result.problem.device = m_port->DevicePath();
        result.problem.reason = result.reason;
        m_sink.ProblemFound(result.problem);
    }
    Close();
    return result;
}

