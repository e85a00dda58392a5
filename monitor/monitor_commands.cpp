// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/monitor_commands.h"

#include "link/protocol.h"
#include "link/serial_port.h"
#include "profile/hex.h"

namespace MonitorCommands {

std::uint16_t RegisterValueOf(const QByteArray& reply)
{
    if (reply.size() <= RegisterDigitsAt)
        return 0;
    return HexWord(reply, RegisterDigitsAt);
}

bool QueryRegister(SerialPort& port, std::uint16_t& value)
{
    // A reply that is not one clean line with the four digits is no value.
    QByteArray buffer;
    const bool ok = port.Ask(RegisterCommand, ReplyLimit, ReplyForm {ReplyForm::Kind::Register}, &buffer);
    if (ok)
        value = RegisterValueOf(buffer);
    return ok;
}

bool QueryStatus(SerialPort& port)
{
    // A reply line counts only when it is one clean line of text.
    QByteArray buffer;
    return port.Ask(StatusCommand, ReplyLimit, ReplyForm {ReplyForm::Kind::Text}, &buffer);
}

bool PressKey(SerialPort& port, const QByteArray& keyCommand)
{
    return port.SendCommand(keyCommand);
}

} // namespace MonitorCommands
