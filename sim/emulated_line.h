// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/protocol.h"
#include "link/serial_port.h"
#include "sim/equipment_emulator.h"

#include <QByteArray>
#include <QString>

// Test support: the emulated equipment on a pseudo-terminal, mapped in the
// port table as one COM name (the whole table), and a SerialPort on it,
// selected, opened and configured as every client of the link does.
struct EmulatedLine {
    explicit EmulatedLine(const EmulatorOptions& options = {}, int portIndex = 0);
    ~EmulatedLine(); // closes the port, then stops the emulator
    EmulatedLine(const EmulatedLine&) = delete;
    EmulatedLine& operator=(const EmulatedLine&) = delete;

    // The emulator runs and the port opened on it.
    bool Ready() const { return started && opened; }
    // Query: the reply line, or "<failed>" when the handshake or the read failed.
    QByteArray Ask(const QByteArray& command, int limit = NamQueryLimit);

    EquipmentEmulator emulator;
    SerialPort port;
    bool started = false;
    bool opened = false;
    QString error; // why the emulator did not start
};
