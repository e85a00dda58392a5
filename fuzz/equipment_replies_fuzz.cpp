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
//
// Then the memory reads one by one (SerialPort::Ask, as every read makes
// them): every line of the input, as the reply to a read of the record its
// first byte picks, is taken only when it is "*E2P" and exactly the digits
// asked for in upper case, with nothing but line-end and handshake bytes
// after it; a reply made from the input's bytes and bent in one of the ways
// a broken line bends it (a digit dropped or added, lower case, a byte
// inside, a NUL, a second line, handshake bytes inside or around it) is
// taken exactly when the bend leaves it well-formed, and a record decoded
// from a well-formed reply equals the reply's bytes.

#include "fuzz_check.h"

#include "app/transfer_engine.h"
#include "link/port_table.h"
#include "link/protocol.h"
#include "link/scripted_serial_device.h"
#include "link/serial_port.h"
#include "profile/hex.h"
#include "profile/profile_defaults.h"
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
    // A memory read whose reply is not taken goes out once more.
    for (qsizetype n = commands.size() - 1; n >= 4; --n)
        commands.insert(n, commands.at(n));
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

// ------------------------------------------------------------ single reads

struct Read {
    std::uint16_t address;
    int count;
    int point;    // -1 unless a detection point
    int message;  // -1 unless a text message
};

Read ReadOf(int pick)
{
    pick %= 1 + PointCount + MessageCount;
    if (pick == 0)
        return {ConfigAddress, 22, -1, -1};
    if (pick <= PointCount)
        return {std::uint16_t(PointsAddress + PointSize * (pick - 1)), PointSize, pick - 1, -1};
    const int i = pick - 1 - PointCount;
    return {MessageAddress(i), int(DefaultMessageAt(i).maxLen) + 1, -1, i};
}

bool IsHandshake(char c)
{
    return c == char(XON) || c == char(XOFF) || c == char(ACK) || c == char(NAK);
}

bool IsUpperHexText(const QByteArray& text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The reply text exactly as a read of `count` bytes asks for it.
bool WellFormedText(const QByteArray& text, int count)
{
    return text.size() == 4 + 2 * count && text.startsWith("*E2P") && IsUpperHexText(text.mid(4));
}

// One read over a line that answers every try with these bytes after the
// ACK; the reply taken, or false.
bool AskOnce(const Read& r, const QByteArray& answer, QByteArray* reply)
{
    // What is left of a wrong answer is dropped before the second try: an
    // empty read ends what waits on the line.
    QList<int> script;
    for (int tried = 0; tried < QueryTries; ++tried) {
        script << XON << XOFF << ACK;
        script << ScriptedSerialDevice::Bytes(answer);
        script << ScriptedSerialDevice::Timeout;
    }
    SerialPort port(std::make_unique<ScriptedSerialDevice>(script));
    port.SelectPort(0);
    port.OpenPort();
    const bool ok = port.Ask(MemoryReadCommand(r.address, r.count), LongQueryLimit, MemoryReplyForm(r.count), reply,
                             QueryTries);
    FUZZ_CHECK(ok == (port.LastError() == LinkError::None));
    if (!ok)
        FUZZ_CHECK(!port.LastErrorReason().isEmpty());
    return ok;
}


// The record decoded from a well-formed reply holds the reply's bytes, as
// far as its decoder keeps them: every digit of a point, the configuration
// but for the band and the C-band oscillator (which it normalises), a
// message's text up to its terminating zero.
void CheckDecodedRecord(const Read& r, const QByteArray& reply)
{
    const QByteArray digits = reply.mid(MemoryReplyPrefix);
    TProfile profile(nullptr);
    profile.SetDefaults();
    profile.ApplyMemoryImage(r.address, digits);
    if (r.point >= 0) {
        FUZZ_CHECK(fuzzcheck::EncodedData(profile.EncodePointLine(r.point)) == digits);
    } else if (r.message < 0) {
        FUZZ_CHECK(fuzzcheck::EncodedData(profile.EncodeConfigLine()).left(38) == digits.left(38));
    } else {
        for (qsizetype t = 0; 2 * t + 1 < digits.size(); ++t) {
            if (digits.mid(2 * t, 2) == "00") {
                if (std::uint32_t(t) <= profile.Message(r.message).MaxLen)
                    FUZZ_CHECK(fuzzcheck::EncodedData(profile.EncodeMessageLine(r.message)) == digits.left(2 * t + 2));
                break;
            }
        }
    }
}

// A raw line of the input as the reply to every try: what is taken is
// well-formed and comes from the line; a line that starts (after handshake
// bytes) with a well-formed text followed by nothing but line-end and
// handshake bytes up to an XON is taken as exactly that text.
void CheckRawReply(const QByteArray& line)
{
    if (line.isEmpty())
        return;
    const Read r = ReadOf(std::uint8_t(line.at(0)));
    const QByteArray answer = line.mid(1) + "\r\n";
    QByteArray reply;
    const bool taken = AskOnce(r, answer, &reply);
    if (taken) {
        FUZZ_CHECK(WellFormedText(reply, r.count));
        FUZZ_CHECK(answer.contains(reply));
        CheckDecodedRecord(r, reply);
    }
    qsizetype start = 0;
    while (start < answer.size() && IsHandshake(answer.at(start)))
        ++start;
    qsizetype end = start;
    while (end < answer.size() && answer.at(end) != '\r' && answer.at(end) != '\n' && answer.at(end) != '\0')
        ++end;
    const QByteArray text = answer.mid(start, end - start);
    // Within the reply limit: the handshake bytes first, the text and its
    // line end; then what the tail may hold.
    bool clean = start + text.size() < LongQueryLimit && WellFormedText(text, r.count);
    for (qsizetype at = end + 1; clean && at < answer.size() && answer.at(at) != char(XON); ++at) {
        const char c = answer.at(at);
        clean = at - end < LongQueryLimit && (c == '\r' || c == '\n' || c == '\0' || IsHandshake(c));
    }
    if (clean) {
        FUZZ_CHECK(taken);
        FUZZ_CHECK(reply == text);
    }
}

// A well-formed reply made of the input's bytes, bent one way.
void CheckBentReply(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return;
    const Read r = ReadOf(data[0]);
    const int bend = data[1] % 12;
    const std::uint8_t extra = data[2];
    QByteArray bytes(reinterpret_cast<const char*>(data + 3), qsizetype(std::min<std::size_t>(size - 3, std::size_t(r.count))));
    bytes.append(QByteArray(r.count - bytes.size(), char(0xFF)));
    const QByteArray good = "*E2P" + bytes.toHex().toUpper();
    const qsizetype at = 4 + qsizetype(extra) % (good.size() - 4);   // a place among the digits
    QByteArray answer = good + "\r\n";
    bool wellFormed = false;
    switch (bend) {
    case 0: wellFormed = true; break;                                        // as it is
    case 1: answer = "\x11\x11" + answer; wellFormed = true; break;          // XONs before it
    case 2: answer = good + "\r\n\x13\x06\x11"; wellFormed = true; break; // handshake after its end
    case 3: answer.remove(at, 1); break;                                     // a digit short
    case 4: answer.insert(at, good.at(at)); break;                           // a digit long
    case 5: answer = "*E2P" + bytes.toHex() + "\r\n";                        // lower-case digits
        wellFormed = bytes.toHex() == bytes.toHex().toUpper(); break;
    case 6: answer.insert(at, char(XON)); break;                             // XON inside
    case 7: answer.insert(at, char(extra)); break;                           // any byte inside
    case 8: answer.insert(at, '\0'); break;                                  // NUL inside
    case 9: answer += good + "\r\n"; break;                                  // a second line
    case 10: answer = QByteArray(); break;                                   // ACK, then nothing
    default: answer.replace(at, 1, "Z"); break;                              // not a digit
    }
    QByteArray reply;
    const bool taken = AskOnce(r, answer, &reply);
    if (bend == 7)   // a byte inside leaves it well-formed never: it adds a character
        wellFormed = false;
    FUZZ_CHECK(taken == wellFormed);
    if (taken) {
        FUZZ_CHECK(reply == good);
        CheckDecodedRecord(r, reply);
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

    CheckBentReply(data, size);
    int lines = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        if (++lines > 16)
            break;
        CheckRawReply(line);
    }
    return 0;
}
