// SPDX-License-Identifier: GPL-3.0-or-later
// The equipment's replies on any bytes: the real SerialPort over a scripted
// line, driven through the exchanges of a detection ("*?NAM", "*?VER"), a
// whole Receive (the access code and the 69 memory reads, decoded into a
// profile as Receive decodes them) and the monitor's queries. Input bytes are
// what the line brings; 0xFF starts a pair: 0xFF 3n = a read that times out,
// 0xFF 3n+1 = a read that fails (cable pulled), 0xFF 3n+2 = the byte 0xFF.
//
// Checked: the port writes nothing but whole command lines, in order; a
// reply stays within its limit and holds no control byte; the model name and
// version readers stay within their texts; the received profile keeps its
// texts within their fields and survives a save and a reload.

#include "fuzz_check.h"

#include "link/port_table.h"
#include "link/protocol.h"
#include "link/scripted_serial_device.h"
#include "link/serial_port.h"
#include "monitor/monitor_exchanger.h"
#include "profile/hex.h"
#include "profile/tprofile.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace {

QList<int> ScriptOf(const std::uint8_t* data, std::size_t size)
{
    QList<int> script;
    script.reserve(qsizetype(size));
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFF || i + 1 == size) {
            script.append(data[i]);
            continue;
        }
        switch (data[++i] % 3) {
        case 0:
            script.append(ScriptedSerialDevice::Timeout);
            break;
        case 1:
            script.append(ScriptedSerialDevice::ReadFailure);
            break;
        default:
            script.append(0xFF);
            break;
        }
    }
    return script;
}

// The line and what it has seen.
struct Line {
    std::shared_ptr<const ScriptedSerialDevice::Record> log;
    std::unique_ptr<SerialPort> port;

    bool Exhausted() const { return log->remaining == 0; }

    // One command with the handshake; the port may have written the line or
    // nothing at all, never part of it or anything else.
    bool Send(const QByteArray& command)
    {
        const QByteArray before = log->written;
        const bool ok = port->SendCommand(command);
        CheckWritten(before, command);
        return ok;
    }

    bool Query(QByteArray& buffer, int limit)
    {
        const QByteArray before = log->written;
        const QByteArray command = buffer;
        const bool ok = port->Query(buffer, limit);
        CheckWritten(before, command);
        if (ok) {
            FUZZ_CHECK(buffer.size() <= limit);
            for (char c : buffer)
                FUZZ_CHECK(std::uint8_t(c) >= 0x20 && std::uint8_t(c) != 0x7F);
        }
        return ok;
    }

    void CheckWritten(const QByteArray& before, const QByteArray& command) const
    {
        const QByteArray& now = log->written;
        FUZZ_CHECK(now == before || now == before + command.left(WriteLineMaxText) + "\r\n");
    }
};

void CheckModelName(const QByteArray& reply)
{
    const QByteArray name = ModelNameFromReply(reply);
    FUZZ_CHECK(name.size() <= ModelNameTextMax);
    FUZZ_CHECK(!name.contains(' '));
    FUZZ_CHECK(name == name.toUpper());
    if (!reply.contains('*'))
        FUZZ_CHECK(name.isEmpty());
}

void CheckVersion(const QByteArray& reply)
{
    const EquipmentVersion version = VersionFromReply(reply);
    FUZZ_CHECK(version.text.size() <= VersionTextMax);
    if (!version.hasNumber) {
        FUZZ_CHECK(version.text.isEmpty() && version.number == 0.0f);
        return;
    }
    FUZZ_CHECK(!version.text.isEmpty() && version.text.at(0) >= '0' && version.text.at(0) <= '9');
    FUZZ_CHECK(std::isfinite(version.number));
    FUZZ_CHECK(version.number >= 0.0f);
    FUZZ_CHECK(reply.contains(version.text));
}

// The reads of a Receive, block by block, as the workbench makes them.
std::vector<std::vector<std::pair<std::uint16_t, int>>> ReceiveBlocks(const TProfile& profile)
{
    std::vector<std::vector<std::pair<std::uint16_t, int>>> blocks(3);
    blocks[0].emplace_back(ConfigAddress, 22);
    for (int k = 0; k < PointCount; ++k)
        blocks[1].emplace_back(std::uint16_t(PointsAddress + PointSize * k), PointSize);
    std::uint32_t address = MessagesAddress;
    for (int i = 0; i < MessageCount; ++i) {
        const int count = int(profile.GetMessageMaxLen(i)) + 1;
        blocks[2].emplace_back(std::uint16_t(address), count);
        address += std::uint32_t(count);
    }
    return blocks;
}

void Run(Line& line)
{
    // Detection.
    QByteArray reply = "*?NAM";
    if (line.Query(reply, NamQueryLimit))
        CheckModelName(reply);
    if (line.Exhausted())
        return;
    reply = "*?VER";
    if (line.Query(reply, NamQueryLimit))
        CheckVersion(reply);
    if (line.Exhausted())
        return;

    // Receive: a block whose read fails is not read further.
    TProfile profile(nullptr);
    profile.SetDefaults();
    line.Send("*58203");
    for (const auto& block : ReceiveBlocks(profile)) {
        for (const auto& [address, count] : block) {
            if (line.Exhausted())
                break;
            QByteArray buffer = MemoryReadCommand(address, count);
            if (!line.Query(buffer, LongQueryLimit) || buffer.isEmpty())
                break;
            profile.ApplyMemoryImage(address, buffer.mid(MemoryReplyPrefix));
            fuzzcheck::CheckFields(profile);
        }
    }
    fuzzcheck::CheckSurvivesSaveAndReload(profile);
    if (line.Exhausted())
        return;

    // The monitor's register and status queries.
    QByteArray buffer(MonitorExchanger::RegisterCommand);
    if (line.Query(buffer, MonitorExchanger::ReplyLimit)) {
        const std::uint16_t value = MonitorExchanger::RegisterValueOf(buffer);
        if (buffer.size() <= MonitorExchanger::RegisterDigitsAt)
            FUZZ_CHECK(value == 0);
    }
    for (int query = 0; query < 2 && !line.Exhausted(); ++query) {
        buffer = MonitorExchanger::StatusCommand;
        line.Query(buffer, MonitorExchanger::ReplyLimit);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=scripted"), nullptr));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    auto device = std::make_unique<ScriptedSerialDevice>(ScriptOf(data, size));
    Line line;
    line.log = device->Log();
    line.port = std::make_unique<SerialPort>(std::move(device));
    line.port->SelectPort(0);
    FUZZ_CHECK(line.port->OpenPort());
    line.port->ConfigurePort();
    Run(line);
    line.port->ClosePort();
    return 0;
}
