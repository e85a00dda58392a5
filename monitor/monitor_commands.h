// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdint>

class SerialPort;

// The monitor's exchanges on an open port: the register query ("*?REG00",
// value from characters 4 to 7 of the reply), one status query ("*?STT",
// true when a reply with text came) and a remote key command. The monitor's
// session runs them on its worker; the transfer engine offers them on its
// own port.
namespace MonitorCommands {

inline constexpr int ReplyLimit = 100;  // characters of a reply line
inline constexpr const char* RegisterCommand = "*?REG00";
inline constexpr const char* StatusCommand = "*?STT";
inline constexpr int RegisterDigitsAt = 3;

bool QueryRegister(SerialPort& port, std::uint16_t& value);
bool QueryStatus(SerialPort& port);
bool PressKey(SerialPort& port, const QByteArray& keyCommand);
// The register value of a "*?REG00" reply; 0 when too short to hold it.
std::uint16_t RegisterValueOf(const QByteArray& reply);

} // namespace MonitorCommands
