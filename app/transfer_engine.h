// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/transfer_events.h"
#include "base/settings.h"
#include "monitor/monitor_commands.h"
#include "profile/file_lines.h"
#include "profile/profile_blocks.h"
#include "profile/profile_diff.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class SerialPort;
class TProfile;
enum class LinkError;
struct EquipmentReadResult;

// Where an engine's log lines, progress and events go. One sink per engine;
// its calls come from the thread that drives the engine.
class TransferSink : public TransferEvents {
public:
    virtual ~TransferSink() = default;
    // One log line, as the workflows write it.
    virtual void EngineLog(const QString& line) = 0;
    // Progress of a send (lines) or receive (reads): done of total.
    virtual void EngineProgress(int done, int total) { (void)done; (void)total; }
    // A probed port held a known model (found) or did not.
    virtual void EngineProbed(bool found) { (void)found; }
    // Let pending window events run while the line is slow.
    virtual void EngineIdle() {}
    // The user asked to stop (Ctrl+C, SIGTERM): the engine ends at the next
    // line or read, once the one in progress has completed.
    virtual bool StopRequested() { return false; }
};

// What a detection found on a port.
struct EquipmentIdentity {
    int modelCode = 0;
    QString modelName;
    QString versionText;   // empty when the equipment gave no version
    float versionNumber = 0.0f;
};

// What a Send does besides writing its lines. Everything off (the default)
// sends the lines exactly as ever: the same commands, the same log lines.
//
// Choices of the safe Send:
// a record that cannot be read back fails the Send as unverified (no
// "*RST"), the same as a difference. The backup reads before the first write
// and after the access code; its reads and the read-back are not logged line
// by line (the progress bar counts them). Verify compares what the lines
// carried (read back through the profile's own reader), so message 0 is the
// model name that went out. verify FILE opens FILE after detection, as a
// Send of FILE would, and compares only the blocks FILE holds (a partial
// backup verifies); diff compares only blocks both files hold and says which
// it skipped.
struct SendOptions {
    // Only the data lines of these blocks go out (with their section comment),
    // in their order; the header and other lines stay.
    ProfileBlocks only = ProfileBlocks::All();
    // Before the first write: read what the blocks about to be written hold
    // now and save it as a .pro file; a backup that cannot be read or saved
    // stops the Send before anything is written.
    bool backup = false;
    // After the last write, before "*RST": read back the records written and
    // compare them, field by field, with what the lines carried; a
    // difference, or a record that cannot be read back, fails the Send and
    // "*RST" is not sent.
    bool verify = false;
    QString backupFolder;   // empty: BackupStore::DefaultFolder()
    QString modelName;      // names the backup; empty: the model identified on this port
};

// How a send or receive ended.
struct TransferResult {
    enum class Status {
        Ok,        // every line sent, or every block read
        Failed,    // the equipment refused or did not answer (failedAt says where)
        Error,     // an error raised below the link (reason says which)
        BackupFailed, // send: the backup could not be read or saved (reason says why); nothing was written
        VerifyFailed, // send: every line went out, but the read-back differs or is incomplete; no "*RST"
        Interrupted,  // stopped at the user's request before failedAt (1-based; total + 1: after the last line)
    };
    Status status = Status::Ok;
    int failedAt = 0;      // the line (send) or read (receive) that failed, 1-based, of total
    int total = 0;         // send: lines walked; receive: reads
    int sentCommands = 0;  // send: data lines that went out
    QString reason;        // the link's own text of what went wrong, if any
    QStringList failedBlocks;  // receive: "configuration", "detection points", "text messages"
    QString backupPath;    // send with backup: the file written
    QList<ProfileDifference> differences; // send with verify: a = sent, b = read back
    QStringList unverified;               // send with verify: records that could not be read back
    TransferProblem problem;               // Failed, Error: what went wrong where (also told as an event)

    bool ok() const { return status == Status::Ok; }
};

// The equipment side of one port, free of documents, files and windows: opens
// the port, identifies the equipment, sends a profile's lines, reads a profile
// and runs the monitor's exchanges. One engine per port; an engine is
// driven by one thread at a time.
class TransferEngine {
public:
    // The scan's and the workflows' wording.
    static constexpr const char* CBandNotice =
        "The equipment version must be upgraded if C-Band option is needed.\n"
        "Please, contact with your distributor.";

    // The access code the equipment expects before memory transfers, unless
    // SetAccessCode gives another.
    static constexpr const char* DefaultAccessCode = Settings::AccessCode.fallback;

    TransferEngine(TransferSink& sink, int portIndex);
    // An engine on a port object of the caller's (one that a CancelToken can stop).
    TransferEngine(TransferSink& sink, int portIndex, std::unique_ptr<SerialPort> port);
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Probes port 0, 1, ... (fewer than portCount) in order, one engine a port, and
    // returns the engine of the first one that holds a known model, its port
    // closed, or null. Logs each port's outcome.
    static std::unique_ptr<TransferEngine> Scan(TransferSink& sink, const QByteArray& accessCode, int portCount);
    // The same scan with every port probed at once (PortProbe): the same
    // result and the same log lines in the same order, since a port's
    // outcome is logged and used only once every lower port has concluded.
    // firstTried (the port where equipment was found last, or -1) is started
    // first. Nothing is written to a port that never sends XON.
    static std::unique_ptr<TransferEngine> ScanAllAtOnce(TransferSink& sink, const QByteArray& accessCode,
                                                         int portCount, int firstTried);

    int PortIndex() const;
    QString PortName() const;
    SerialPort& Port() { return *m_port; }
    const SerialPort& Port() const { return *m_port; }
    const EquipmentIdentity& Identity() const { return m_identity; }

    // The access code that goes out before memory transfers.
    void SetAccessCode(const QByteArray& code) { m_accessCode = code; }
    QByteArray AccessCode() const { return m_accessCode; }

    // Opens and configures the port; a device that is missing, busy,
    // forbidden or gone gets its reason logged (the first command then fails
    // and says so). true when the port opened.
    bool Open();
    void Close();

    // Opens the port and asks the equipment who it is: logs
    // "COMn not available", "COMn -> <model> ver<version>" (with the C-band
    // notice for an old version) or "COMn -> not used". The port stays open
    // when a model was found.
    // portCount: the ports of the scan this probe is part of (for its event).
    bool Probe(int portCount = 16);
    // On the open port: "*?NAM" and "*?VER"; a KESTRALIN or KESTRALIN+ also
    // gets the access code. true for a known model (Identity() then holds it).
    bool Identify();

    // Opens the port, sends the access code and the lines (each logged
    // "<line> OK" or "error at: <line>"), then, when every line went out,
    // "<sentName> sent to remote equipment", the count of data lines and the
    // restart command. The port is closed at the end.
    // With options: see SendOptions; the backup's and the read-back's lines
    // come between the access code and the first line, and after the count
    // of data lines.
    TransferResult Send(const FileLines& lines, const QString& sentName, const SendOptions& options = {});
    // Opens the port, sends the access code and reads configuration, points
    // and messages into profile (whose message layout gives the reads), each
    // reply logged. A block that fails is left after its first failed read.
    // The port is closed at the end.
    TransferResult Receive(TProfile& profile);

    // Opens the port, sends the access code and reads the chosen blocks with
    // the Receive reads (replies not logged; progress per read), for a
    // comparison or a backup: nothing is written and no document changes.
    // Errors below the link are caught: the result is then incomplete, the
    // reason among its problems. The port is closed at the end.
    EquipmentReadResult Read(ProfileBlocks blocks);

    // The monitor's exchanges (monitor/monitor_commands.h) on the engine's port.
    static constexpr int MonitorReplyLimit = MonitorCommands::ReplyLimit;
    static constexpr const char* RegisterCommand = MonitorCommands::RegisterCommand;
    static constexpr const char* StatusCommand = MonitorCommands::StatusCommand;
    static constexpr int RegisterDigitsAt = MonitorCommands::RegisterDigitsAt;
    bool QueryRegister(std::uint16_t& value) { return MonitorCommands::QueryRegister(*m_port, value); }
    bool QueryStatus() { return MonitorCommands::QueryStatus(*m_port); }
    bool PressKey(const QByteArray& keyCommand) { return MonitorCommands::PressKey(*m_port, keyCommand); }

    // The count of reads a Receive makes.
    static int ReceiveReadCount();
    // A time-out or refusal is the protocol's own answer; anything else the
    // link reports (missing, busy, forbidden, gone) is logged with its reason.
    void LogLinkProblem();
    // Whether LogLinkProblem logs this kind of error.
    static bool IsLoggedLinkError(LinkError error);

    // Why a port that opened gave no model of the table: "no answer (no
    // XON within 3.4 s)", "answers \"X\", not a known model", or the link's reason.
    static QString SilentReason(const SerialPort& port, const QByteArray& nameReply);

private:
    // Tells what went wrong on the port (the event, and the link's reason in
    // the log where LogLinkProblem logs it); line 0 when not at a line.
    TransferProblem ReportProblem(int line, const QString& lineText, const QString& fallbackReason);
    bool BackUp(const FileLines& lines, const SendOptions& options, TransferResult& result);
    void Verify(const FileLines& lines, TransferResult& result);

    TransferSink& m_sink;
    std::unique_ptr<SerialPort> m_port;
    EquipmentIdentity m_identity;
    QByteArray m_accessCode = DefaultAccessCode;
    QByteArray m_lastNameReply; // of the last Identify, for SilentReason
};

// The lines of the chosen blocks: data lines of other blocks (told by their
// address, as the decoders tell them) and those blocks' section comments
// ("# Configuration data:") are left out; every other line stays.
FileLines LinesOfBlocks(const FileLines& lines, ProfileBlocks blocks);

// A .pro line as shown in the log: UTF-8 when it is valid UTF-8 (a saved
// path reads right), byte for byte otherwise.
QString FileLineText(const QByteArray& bytes);
