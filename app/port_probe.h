// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/protocol.h"
#include "link/serial_port.h"
#include "profile/detected_model_source.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CancelToken;

// What one port gave when asked who is there, as detection sees it.
struct PortProbeOutcome {
    enum class Kind {
        NotAvailable, // the port cannot be opened (or no device is mapped to it)
        NotUsed,      // opened, but no accepted model answered
        Accepted,     // a model of the table answered
        Stopped,      // the probe was stopped before the port concluded
    };
    int index = -1;
    Kind kind = Kind::Stopped;
    QString portName;                   // "COM1".."COM16"
    QString devicePath;                 // of the open, empty when nothing is mapped
    LinkError openError = LinkError::None; // why the port could not be opened
    QString openErrorText;              // SerialPort::LastErrorText() after the failed open
    QByteArray modelName;               // as read from "*?NAM"
    int modelCode = ModelUnknown;
    EquipmentVersion version;           // from "*?VER"; number 0, empty text without an answer
    QString reason;                     // NotAvailable, NotUsed: why, without the port name
};

// Tries many ports at the same time, one thread each, exactly as the
// sequential scan tries one: open, configure, "*?NAM", "*?VER". Nothing is
// written to a port before it has sent XON (the handshake waits for it), so a
// device that does not answer only ever sees its line settings change.
//
// A port whose model is accepted keeps its line open until the caller
// decides: Release(index, true) sends the access code first when the model
// takes one (KESTRALIN, KESTRALIN+), as detection does on the port it keeps;
// Release(index, false) only closes it. Stop() ends every probe still at
// work within a few milliseconds and releases the rest. The destructor stops
// and waits for every thread, so no port stays open after the probe.
class PortProbe {
public:
    explicit PortProbe(QByteArray accessCode = QByteArray());
    ~PortProbe();
    PortProbe(const PortProbe&) = delete;
    PortProbe& operator=(const PortProbe&) = delete;

    // Starts one probe per port index (0..15), in this order; an index may
    // appear once. Call once.
    void Start(const QList<int>& order);
    // Blocks until that port has concluded (never Stopped unless Stop came first).
    PortProbeOutcome Result(int index);
    // Blocks until every started port has concluded.
    QList<PortProbeOutcome> Results();
    // For an accepted port: winner true sends the access code where the model
    // takes one, then the port closes; returns when it is closed.
    void Release(int index, bool winner);
    // Stops every probe that has not concluded, releases every accepted port
    // that is still open, and waits for all threads.
    void Stop();

private:
    struct Slot;
    void Run(Slot* slot);
    Slot* Find(int index);

    QByteArray m_accessCode;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Slot>> m_slots;
};

// Detection over every port at once with the sequential scan's result: the
// ports 0..portCount-1 are probed together (firstTried, the port where equipment was
// found last time, started first), and their outcomes are handed to report
// in COM order, each one only when every lower port has concluded, up to and
// including the first accepted port. That port gets the access code where
// its model takes one; the probes above it are stopped. Returns its index,
// or -1 when no port has an accepted model.
int ScanInPortOrder(const QByteArray& accessCode, int firstTried, int portCount,
                    const std::function<void(const PortProbeOutcome&)>& report);
