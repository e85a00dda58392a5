// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/link_error.h"

#include <QString>

// Typed notifications of the transfers, from the engine and the workflows to
// whoever shows them: the phase a port is in, each port a scan concluded,
// and each problem met (what went wrong, where and why). The log lines stay
// as the workflows write them; the front ends draw these instead of reading
// the log back. Progress (done of total) keeps its own call beside them.

// What a port is doing; the progress that follows counts within it.
enum class TransferPhase {
    Detecting,  // a scan of the ports: counts ports
    BackingUp,  // reading what a Send will overwrite: counts records
    Sending,    // writing the lines: counts lines
    Verifying,  // reading back what was written: counts records
    Receiving,  // reading the whole profile: counts reads
    Reading,    // reading blocks for a comparison: counts records
};

// "Backing up", as a progress line or the status bar starts.
QString PhaseTitle(TransferPhase phase);
// "backing up", as a fleet row shows it.
QString PhaseWord(TransferPhase phase);
// What one step of the phase is: "port", "record", "line", "read".
QString PhaseUnit(TransferPhase phase);

// One thing that went wrong on a port.
struct TransferProblem {
    LinkError error = LinkError::None; // None: the equipment refused or did not say why
    QString port;      // "COM3"
    QString device;    // "/dev/ttyUSB2", empty when none is known
    int line = 0;      // the send's line (or the receive's read) where it happened, 1-based; 0: none
    QString lineText;  // that line as the log shows it
    QString reason;    // why, without the port: "the equipment rejected the command (NAK)"

    // "COM3 (/dev/ttyUSB2)", or "COM3" without a device.
    QString Where() const;
    // "COM3 (/dev/ttyUSB2): the equipment rejected the command (NAK)"
    QString Text() const;
};

// One port of a scan: about to be tried, or concluded.
struct PortScanEvent {
    enum class Outcome { Trying, NotAvailable, Silent, Found };
    Outcome outcome = Outcome::Trying;
    int index = 0;     // 0-based port index
    int count = 0;     // ports the scan covers
    QString port;      // "COM5"
    QString device;
    QString model;     // Found: the model's name
    QString version;
    QString reason;    // NotAvailable, Silent: why ("no answer (no XON within 3.4 s)")
    LinkError error = LinkError::None; // NotAvailable: the kind of failure

    // "COM5: no answer (no XON within 3.4 s)"
    QString Text() const { return port + QLatin1String(": ") + reason; }
};

class TransferEvents {
public:
    virtual ~TransferEvents() = default;
    // port begins phase; total steps (0: not known yet).
    virtual void PhaseBegun(const QString& port, TransferPhase phase, int total)
    {
        (void)port, (void)phase, (void)total;
    }
    virtual void ProblemFound(const TransferProblem& problem) { (void)problem; }
    virtual void PortScanned(const PortScanEvent& scan) { (void)scan; }
};
