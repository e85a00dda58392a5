// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

inline constexpr int EmulatorMemorySize = 8 * 1024;

// Ways a broken line bends the answer to a memory read ("*?E2P"), after the
// equipment took the command in.
enum class ReplyFault {
    None,
    NoReply,      // XOFF and ACK, then no reply line
    LateWithXons, // the reply replyDelayMs late (400 ms when 0), idle XONs in between
    XonsBefore,   // two XONs before the reply (the reply itself is right)
    XonInside,    // an XON among the reply's digits
    SpaceInside,  // a blank among the reply's digits
    BadHex,       // two digits in the middle of the reply are "ZZ"
    DigitShort,   // the reply's last digit missing
    DigitLong,    // one digit too many
    LowerCase,    // the digits in lower case
    Nul,          // a NUL among the reply's digits
    SecondLine,   // the reply line twice
    BeforeAck,    // the reply line between XOFF and ACK
};
// The fault's name on the command line ("no-reply", "late-xon", ...), and back.
const char* ReplyFaultName(ReplyFault fault);
bool ReplyFaultFromName(const QString& name, ReplyFault* fault);
// Every name, for the help text.
QString ReplyFaultNames();

// Faults the emulated equipment can show. Counts are 1-based; -1 (or 0 for
// delays) means the fault is off.
struct EmulatorFaults {
    int nakAtWrite = -1;      // answer NAK (after XOFF) to the n-th "*E2P" memory write; it is not stored
    int corruptWrite = -1;    // acknowledge the n-th "*E2P" memory write but store its first byte with bit 0 flipped
    int silentAfter = -1;     // after the n-th command line: no XON, XOFF, ACK or reply any more (0 = dead from the start)
    int garbageAfter = -1;    // after the n-th command line: stream bytes that are no handshake byte, without pause (0 = from the start)
    bool noLineEnd = false;   // reply lines go out without CR LF; the next XON follows 250 ms later
    int replyDelayMs = 0;     // pause between ACK and the reply line
    ReplyFault replyFault = ReplyFault::None; // bends the answer to memory reads
    int replyFaultAt = 0;     // which memory read of the run it bends first (1 = first); 0: every one
    int replyFaultReads = 1;  // how many reads from replyFaultAt on it bends; 0: every one from there
    int xonFloodAfter = -1;   // after the n-th command line: XON without pause, no answer any more (0 = from the start)
    bool wirePacing = false;  // every byte takes its time on a 115200 baud 8N1 line (10 bits, about 87 us),
                              // the program's too: a command is answered once its bytes could have arrived
};

struct EmulatorOptions {
    QByteArray modelName = "KESTRALIN+";   // "*?NAM" answers "*NAM " + modelName
    QByteArray versionText = "3.39";       // "*?VER" answers "*VER " + versionText
    std::uint16_t registerValue = 0x00FF;  // "*?REG00" answers "*RG" + four hex digits
    // Initial memory: EmulatorMemorySize bytes; empty means the encoding of the
    // default profile (erased bytes 0xFF elsewhere). See LoadProFile / LoadMemoryDump.
    QByteArray memory;
    EmulatorFaults faults;
    int xonIntervalMs = 50;   // XON is repeated this often while the equipment is idle
    // true: the emulator puts the line in raw mode when it starts, as a plain
    // serial device is. false: the line keeps the kernel's terminal defaults
    // (echo, canonical input, XON/XOFF flow control) until the program
    // configures it, which shows whether the program's own set-up is complete.
    bool rawLine = true;
    // true: an in-process loopback line in place of a pseudo-terminal (always
    // so where there are none, as on Windows); DevicePath() is then the
    // line's name ("loopback:1"), which a port in the same process opens.
    bool loopback = false;
};

class EmulatorEngine;

// The equipment on the master side of a pseudo-terminal pair, served on its
// own thread. The program opens DevicePath() as its serial device.
//
// Replies (each followed by CR LF unless the noLineEnd fault is on), all sent
// after XOFF and ACK:
//   "*?NAM"               -> "*NAM " + model name
//   "*?VER"               -> "*VER " + version text
//   "*?E2P" AAAA CCC       -> "*E2P" + CCC bytes from address AAAA, two upper-case hex digits each
//   "*?REG00"             -> "*RG" + register value as four upper-case hex digits
//   "*?STT"               -> "*STT 00 0000" (status; the program only checks that a reply came)
// Commands without reply: "*E2P" AAAA + hex bytes (memory write), "*58203"
// (access code), "*RST", "*KF0", "*KF1", "*KF2". Anything else, a malformed
// argument or a memory range beyond 8 KiB is answered with XOFF then NAK.
class EquipmentEmulator {
public:
    explicit EquipmentEmulator(const EmulatorOptions& options = {});
    ~EquipmentEmulator(); // stops the emulator
    EquipmentEmulator(const EquipmentEmulator&) = delete;
    EquipmentEmulator& operator=(const EquipmentEmulator&) = delete;

    // Creates the pseudo-terminal pair and starts serving. False with a
    // message when the pair cannot be created.
    bool Start(QString* error);
    void Stop();
    bool IsRunning() const;

    // The slave side of the pair ("/dev/pts/7"): the path the program opens.
    QString DevicePath() const;

    // "Pulls the cable": closes the master side, so the program's next read
    // or write on the device fails. The emulator then stops serving.
    void ClosePeer();

    // The emulated memory, EmulatorMemorySize bytes. Safe from any thread.
    QByteArray Memory() const;
    void SetMemory(const QByteArray& memory); // shorter images fill the rest with 0xFF

    // Every command line received, in order, without its line end.
    QList<QByteArray> Commands() const;
    void ClearCommands();
    // Blocks until at least count command lines have been received (true) or
    // timeoutMs passed (false).
    bool WaitForCommands(int count, int timeoutMs) const;

    // Faults may be changed while the emulator runs; command counts in the
    // faults count from the start of the run.
    void SetFaults(const EmulatorFaults& faults);
    EmulatorFaults Faults() const;
    EmulatorOptions Options() const;

    // Memory images. Both give an EmulatorMemorySize image (0xFF where the
    // source writes nothing) or false with a message naming the file and reason.
    // A .pro file contributes its "send *E2P..." lines; a dump is the raw
    // bytes of the memory, at most EmulatorMemorySize of them.
    static bool LoadProFile(const QString& path, QByteArray* memory, QString* error);
    static bool LoadMemoryDump(const QString& path, QByteArray* memory, QString* error);
    // Applies one "*E2P" AAAA + hex bytes command (upper-case hex, at least
    // one byte) to an image; false, leaving it unchanged, when the command is
    // malformed or reaches beyond the memory.
    static bool ApplyWriteCommand(const QByteArray& command, QByteArray* memory);
    // The encoding of the default profile in an erased memory; message 0
    // holds the model name as the program writes it for that model.
    static QByteArray DefaultMemory(const QByteArray& modelName = "KESTRALIN+");

    bool DumpMemory(const QString& path, QString* error) const;   // raw bytes
    bool DumpCommands(const QString& path, QString* error) const; // one line each, LF ends

private:
    std::unique_ptr<EmulatorEngine> m_engine;
};
