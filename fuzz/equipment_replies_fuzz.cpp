// SPDX-License-Identifier: GPL-3.0-or-later
// The equipment's replies on any bytes: the real TransferEngine and
// SerialPort over a scripted line, driven through a detection's probe
// ("*?NAM", "*?VER", the access code), a whole Receive (the 69 memory reads
// decoded into a profile) and the monitor's register and status queries.
// Input bytes are what the line brings; 0xFF starts a pair: 0xFF 3n = a read
// that times out, 0xFF 3n+1 = a read that fails (cable pulled), 0xFF 3n+2 =
// the byte 0xFF.
//
// Checked: the port writes nothing but whole command lines of the program,
// in the program's order; the model name and version readers stay within
// their texts on every line the input holds (cut to a reply's length); the received profile keeps its
// texts within their fields and survives a save and a reload.

#include "fuzz_check.h"

#include "app/transfer_engine.h"
#include "link/port_table.h"
#include "link/protocol.h"
#include "link/scripted_serial_device.h"
#include "link/serial_port.h"
#include "profile/tprofile.h"

#include <cmath>
#include <cstdint>
#include <memory>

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

class NoSink final : public TransferSink {
public:
    void EngineLog(const QString&) override {}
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
    FUZZ_CHECK(std::isfinite(version.number) && version.number >= 0.0f);
    FUZZ_CHECK(reply.contains(version.text));
}

// Every command line the program may write in this run, in its order.
QList<QByteArray> ProgramCommands(const TProfile& profile)
{
    QList<QByteArray> commands {"*?NAM", "*?VER", TransferEngine::DefaultAccessCode,
                                TransferEngine::DefaultAccessCode};
    commands << MemoryReadCommand(ConfigAddress, 22);
    for (int k = 0; k < PointCount; ++k)
        commands << MemoryReadCommand(std::uint16_t(PointsAddress + PointSize * k), PointSize);
    std::uint32_t address = MessagesAddress;
    for (int i = 0; i < MessageCount; ++i) {
        const int count = int(profile.GetMessageMaxLen(i)) + 1;
        commands << MemoryReadCommand(std::uint16_t(address), count);
        address += std::uint32_t(count);
    }
    commands << TransferEngine::RegisterCommand << TransferEngine::StatusCommand << TransferEngine::StatusCommand;
    return commands;
}

// The written bytes are whole lines, each one of the program's commands, in order.
void CheckWritten(const QByteArray& written, const QList<QByteArray>& commands)
{
    FUZZ_CHECK(written.isEmpty() || written.endsWith("\r\n"));
    qsizetype next = 0;
    qsizetype start = 0;
    while (start < written.size()) {
        const qsizetype end = written.indexOf("\r\n", start);
        FUZZ_CHECK(end >= 0);
        const QByteArray line = written.mid(start, end - start);
        while (next < commands.size() && commands[next] != line)
            ++next;
        FUZZ_CHECK(next < commands.size());
        ++next;
        start = end + 2;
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
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Every line of the input as a reply of the length the program reads.
    for (const QByteArray& line : bytes.split('\n')) {
        CheckModelName(line.left(NamQueryLimit));
        CheckVersion(line.left(NamQueryLimit));
    }

    auto device = std::make_unique<ScriptedSerialDevice>(ScriptOf(data, size));
    const std::shared_ptr<const ScriptedSerialDevice::Record> log = device->Log();
    NoSink sink;
    TransferEngine engine(sink, 0, std::make_unique<SerialPort>(std::move(device)));

    TProfile profile(nullptr);
    profile.SetDefaults();
    const QList<QByteArray> commands = ProgramCommands(profile);
    // Once the script is used up every read times out: nothing new follows.
    if (engine.Probe()) {
        const EquipmentIdentity& who = engine.Identity();
        FUZZ_CHECK(who.modelName.size() <= ModelNameTextMax && who.versionText.size() <= VersionTextMax);
    }
    engine.Close();
    if (log->remaining > 0) {
        engine.Receive(profile);
        fuzzcheck::CheckFields(profile);
        fuzzcheck::CheckSurvivesSaveAndReload(profile);
    }
    if (log->remaining > 0) {
        engine.Open();
        std::uint16_t value = 0;
        engine.QueryRegister(value);
        for (int query = 0; query < 2 && log->remaining > 0; ++query)
            engine.QueryStatus();
        engine.Close();
    }
    CheckWritten(log->written, commands);
    return 0;
}
