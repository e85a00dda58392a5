// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no pseudo-terminals: the emulator serves a loopback line there.
#include "sim/emulator_transport.h"

std::unique_ptr<EmulatorTransport> EmulatorTransport::CreatePseudoTerminal()
{
    return nullptr;
}
