// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class EmulatorFleet;
class EquipmentEmulator;

// What the equipment and the port table of a run are, as both programs take
// them from their command lines.
struct LinkChoice {
    bool demo = false;        // --demo: one emulated meter, mapped as COM3 only
    int demoFleet = 0;        // --demo-fleet N: N emulated meters as COM1..COMN
    bool wirePacing = false;  // the emulated lines as slow as real ones (so progress shows)
    bool portsGiven = false;  // --ports MAP, else KESTRALIN_PORTS, else the devices present
    QString ports;
};

// The emulated equipment a run started; it must outlive the run's use of the ports.
struct DemoEquipment {
    DemoEquipment();
    ~DemoEquipment();
    void Stop();
    std::unique_ptr<EquipmentEmulator> meter;  // --demo
    std::unique_ptr<EmulatorFleet> fleet;      // --demo-fleet N
};

// How the set-up failed: the front end words the reason its own way.
struct LinkSetupFailure {
    enum class Stage { None, Emulator, EmulatedMeters, Table } stage = Stage::None;
    QString reason;
};

// The one start-up path of both programs: starts the emulated equipment
// asked for (a current KESTRALIN, as a newcomer would plug in) and makes
// the port table of the run current. On a failure nothing more is set; the
// table stays as it was.
LinkSetupFailure SetUpLink(const LinkChoice& choice, DemoEquipment* demo);
