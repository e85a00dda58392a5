// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/fleet_run.h"
#include "app/send_plan.h"
#include "profile/document_check.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class TProfile;

// A port the fleet was asked to work on where no meter answered.
struct FleetPortFailure {
    int portIndex = -1;
    QString portName;   // "COM2"
    QString devicePath; // empty when nothing is mapped to the name
    QString reason;     // "no answer (no XON within 3.4 s)", "not available: the device does not exist"

    // "COM2: no answer (no XON within 3.4 s)"
    QString Text() const { return portName + QLatin1String(": ") + reason; }
};

// What a fleet detection found: the meters, the named ports that hold none
// (failures: the user counted on a meter there), and the other ports that
// opened but where no known model answered (remarks).
struct FleetDetection {
    QList<FleetMeter> meters;          // in COM order
    QList<FleetPortFailure> missing;   // named ports without a meter
    QList<FleetPortFailure> silent;    // other ports that opened and stayed silent
    int expected = 0;                  // --expect N (0: not given)

    // Fewer meters than expected: nothing may be written, and this says so
    // ("only 2 of 3 expected meter(s) found"); empty when enough were found.
    QString Shortfall() const;
};

// How a fleet's work came out, meter by meter and as a whole.
struct FleetTally {
    int done = 0;
    int failed = 0;   // failed or not verified, and the named ports without a meter
    int stopped = 0;
    int total = 0;    // meters and missing ports
    bool AllDone() const { return done == total; }
    // "7 of 8 meter(s) done", then ", 1 stopped" where some were.
    QString Text() const;
};
FleetTally TallyFleet(const QList<FleetResult>& results, int missingPorts);

// The failure lines of a finished fleet, for standard error and the main
// window's log: "COM5 KESTRALIN+: failed at line 17: the equipment rejected
// the command (NAK)", each differing field of a verify under its meter, and
// each missing port.
QStringList FleetFailureLines(const FleetDetection& detection, const QList<FleetResult>& results);

// The ports the table in force names itself (a map given with --ports or
// KESTRALIN_PORTS): a meter is counted on at each. None when the table
// follows the devices present.
QList<int> ExplicitTablePorts();

// The fleet workflow, one for the fleet window and kestralin-cli fleet:
// detection that accounts for every port asked for, the same document check
// and settings as a single Send (the access code of the settings, verify and
// backup), and one run of one thread per meter whose events go to observer.
class FleetWorkflow {
public:
    explicit FleetWorkflow(FleetRun::Observer* observer);
    ~FleetWorkflow(); // stops and waits
    FleetWorkflow(const FleetWorkflow&) = delete;
    FleetWorkflow& operator=(const FleetWorkflow&) = delete;

    // Probes ports all at once; each port of named without an accepted
    // model is a missing meter. expected: --expect (0: none).
    static FleetDetection Detect(const QList<int>& ports, const QList<int>& named, int expected = 0);

    // The options of a fleet Send as a single Send has them: the access
    // code of the settings, verify and backup as given.
    static FleetSendOptions SendOptionsFor(bool verify, bool backup);

    // What a fleet Send of this document may write (see PlanSend).
    static SendPlan PlanSend(const DocumentCheck& check, const QString& shownName, ProfileBlocks chosen,
                             bool defaults, bool damagedConsent = false)
    {
        return ::PlanSend(check, shownName, chosen, defaults, damagedConsent);
    }

    // Starts sending profile to every meter of detection, with the plan's
    // blocks; refuses (false, *error) a plan that does not go, a shortfall of
    // meters, or a log folder that cannot be written. Nothing is written to
    // any meter then.
    bool StartSend(const FleetDetection& detection, const TProfile& profile, const QString& sentName,
                   const SendPlan& plan, FleetSendOptions options, const QString& logDir, QString* error);
    // Starts comparing every meter with profile over the blocks given,
    // writing nothing; refuses as StartSend does.
    bool StartVerify(const FleetDetection& detection, const TProfile& profile, ProfileBlocks blocks,
                     const QByteArray& accessCode, const QString& logDir, QString* error);
    // Starts reading every meter into folder; refuses as StartSend does.
    bool StartReceive(const FleetDetection& detection, const QString& folder, const QByteArray& accessCode,
                      const QString& logDir, QString* error);

    void Stop();
    void Wait();
    bool Running() const { return m_run != nullptr; }
    QList<FleetResult> Results() const;
    const QList<FleetMeter>& Meters() const;
    QString LogFolder() const { return m_logDir; }

private:
    bool Start(const FleetDetection& detection, const FleetRun::Job& job, const QString& logDir, QString* error);

    FleetRun::Observer* m_observer;
    std::unique_ptr<FleetRun> m_run;
    QString m_logDir;
};
