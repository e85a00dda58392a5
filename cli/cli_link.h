// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/link_setup.h"
#include "cli/cli_command.h"

#include <QString>

#include <memory>

class CliCall;
class CliFrontEnd;

// The emulated equipment a --demo or --demo-fleet run started; it must
// outlive the command's use of the ports.
using CliDemo = DemoEquipment;

// Standard error's reason when the scan found no equipment: "no equipment
// found on COM1 to COM16", or on the ports of the map given ("on COM1 and COM3").
QString NoEquipmentText();

// Whether the port table is a map given with --ports or KESTRALIN_PORTS: the
// scan's log then names only the ports it maps.
bool OnlyMappedPortsShown();

// The port table of a kestralin-cli run: --demo starts the emulated
// equipment in-process and maps it as COM3 (no other port); --demo-fleet N
// starts N emulated meters as COM1..COMN; --ports MAP replaces the table;
// otherwise KESTRALIN_PORTS, else the system's serial devices. demo receives
// the running emulators. false with a message on a bad map or an emulator
// that cannot start.
bool SetUpCliLink(const CliOptions& options, CliDemo* demo, QString* error);

// Says on standard error why no equipment answered: NoEquipmentText() and
// consequence, that no port is mapped at all when so, and what each port that
// failed reported (busy, missing device, no permission).
void ExplainNoEquipment(const CliCall& call, const CliFrontEnd& ui, const QString& consequence);
