// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/transfer_events.h"
#include "link/protocol.h"
#include "profile/detected_model_source.h"
#include "profile/profile_blocks.h"
#include "profile/profile_diff.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CancelToken;
class TProfile;

// One meter of a fleet: where it answered and who it is.
struct FleetMeter {
    int portIndex = -1;
    QString portName;      // "COM3"
    QString devicePath;    // "/dev/ttyUSB2"
    QByteArray modelName;  // "KESTRALIN+"
    int modelCode = ModelUnknown;
    EquipmentVersion version;
};

// All 16 port indices.
QList<int> AllPorts();

// How one meter's transfer ended.
struct FleetResult {
    enum class Kind {
        Waiting,      // not started yet
        Running,
        Sent,         // every line acknowledged; no read-back made
        Verified,     // sent, read back and found equal
        NotVerified,  // sent, but the read-back differs or could not be made
        Received,     // the whole profile read and written to file
        Failed,       // a line or a block failed, or the port could not be used
        Stopped,      // the user stopped the fleet
        Equal,        // verify: the meter holds what the file holds
        Differs,      // verify: a field differs, or a record could not be read
    };
    Kind kind = Kind::Waiting;
    int failedLine = 0;   // 1-based line of the profile text (or read of a receive) that failed, 0 when none
    bool failedRead = false; // failedLine counts reads, not lines
    QString detail;       // the reason, a file written, or empty
    QString file;         // the file a receive wrote
    QString backup;       // the backup a send took first
    QStringList differences; // NotVerified, Differs: each field read back otherwise, as the log says it
    QList<ProfileDifference> fields; // the same fields (a: sent or the file's, b: the meter's)
    QStringList unverified;  // NotVerified, Differs: the records that could not be read back
    double seconds = 0;

    bool Succeeded() const
    {
        return kind == Kind::Sent || kind == Kind::Verified || kind == Kind::Received || kind == Kind::Equal;
    }
    // "sent and verified", "failed at line 12", "not verified", ...
    QString Text() const;
};

// What a transfer on one meter reports while it runs; called from that
// meter's own thread.
class FleetLineSink {
public:
    virtual ~FleetLineSink() = default;
    virtual void Log(const QString& line) = 0;
    virtual void Progress(int done, int total) = 0;
    // What the progress counts from now on.
    virtual void Phase(TransferPhase phase) = 0;
};

// A fleet at work: one thread per meter runs the same job on its own port,
// each with its own log file (<logDir>/COMn.log, appended to, so an earlier
// run's log is kept), its own progress and its own result. One meter's
// failure never stops or hides another's.
class FleetRun {
public:
    // The job: the whole transfer on one meter's port. It returns the result
    // (seconds are filled in by the run) and gives up soon once the token is
    // cancelled.
    using Job = std::function<FleetResult(const FleetMeter& meter, FleetLineSink& sink,
                                          const std::shared_ptr<const CancelToken>& stop)>;

    // Told about each meter (its row in the list) from the meters' threads;
    // calls are never made at the same time.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void MeterStarted(int row) { (void)row; }
        virtual void MeterProgress(int row, int done, int total) { (void)row; (void)done; (void)total; }
        virtual void MeterLog(int row, const QString& line) { (void)row; (void)line; }
        virtual void MeterPhase(int row, TransferPhase phase) { (void)row; (void)phase; }
        virtual void MeterFinished(int row, const FleetResult& result) { (void)row; (void)result; }
    };

    FleetRun(QList<FleetMeter> meters, Observer* observer);
    ~FleetRun(); // stops and waits
    FleetRun(const FleetRun&) = delete;
    FleetRun& operator=(const FleetRun&) = delete;

    // Creates logDir (and opens every meter's log) before any meter starts;
    // false with the folder or file and the reason when it cannot.
    bool Start(const Job& job, const QString& logDir, QString* error);
    // Asks every meter still at work to stop; returns at once.
    void Stop();
    // Blocks until every meter has finished.
    void Wait();
    bool Finished() const;

    const QList<FleetMeter>& Meters() const { return m_meters; }
    QList<FleetResult> Results() const;
    QString LogPath(int row) const;

    // "fleet-2026-12-24" in the current folder.
    static QString DefaultLogDir();

private:
    struct Line;
    void Run(Line* line, Job job);

    QList<FleetMeter> m_meters;
    Observer* m_observer;
    mutable std::mutex m_mutex;     // results, and the observer's calls
    std::vector<std::unique_ptr<Line>> m_lines;
};

// A file name in folder for a received profile that touches no existing file:
// "<folder>/COM3_KESTRALIN+.pro", else "..._KESTRALIN+-1.pro", "-2", ...
QString FreeProfileName(const QString& folder, const QString& portName, const QByteArray& modelName);

// The transfers a fleet runs, each on one engine per port over a port that
// the fleet's stop can interrupt. Each meter's log holds what the main
// window's log holds for a Send or Receive, with a first line naming the
// port, device and model.
struct FleetSendOptions {
    QByteArray accessCode = "*58203";
    bool verify = true;   // read back what was written before "*RST"; a difference fails the meter
    bool backup = true;   // save each meter's old contents as a backup before the first write
    ProfileBlocks only = ProfileBlocks::All(); // the blocks whose lines go out
    QString backupFolder; // empty: the usual backup folder
    FileLines asRead;     // records sent as the bytes a meter held (see KeepRecordsAsRead)
};
// Sends profile to the meter as a Send to that meter alone would: its .pro
// lines written with sentName in the header, text message 0 naming the
// meter's model where detection sets it (KESTRALIN, KESTRALIN+).
FleetRun::Job FleetSendJob(const TProfile& profile, const QString& sentName, const FleetSendOptions& options);
// The lines that job sends to a meter of modelCode.
QList<QByteArray> FleetLinesFor(const TProfile& profile, const QString& sentName, int modelCode);
// Reads the meter's profile and writes it to FreeProfileName(folder, port, model).
FleetRun::Job FleetReceiveJob(const QString& folder, const QByteArray& accessCode);
// Reads the blocks of the meter that `blocks` names and compares them field
// by field with profile (message 0 naming the meter's model, as a Send would
// write it), as a single verify does; nothing is written to the meter.
FleetRun::Job FleetVerifyJob(const TProfile& profile, ProfileBlocks blocks, const QByteArray& accessCode);
