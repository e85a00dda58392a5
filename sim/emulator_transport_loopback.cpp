// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator on an in-process line: the program opens the line's name
// ("loopback:1") like a device, in the same process.
#include "sim/emulator_transport.h"

#include "link/loopback_line.h"

namespace {

using Side = LoopbackLine::Side;

class LoopbackTransport final : public EmulatorTransport {
public:
    ~LoopbackTransport() override { Close(); }

    bool Open(bool, QString*) override
    {
        m_line = LoopbackLine::Create();
        return true;
    }

    QString DevicePath() const override { return m_line ? m_line->Name() : QString(); }

    Ready Wait(bool wantWrite, int timeoutMs) override
    {
        Ready ready;
        if (wantWrite && m_line->WaitWritable(Side::Equipment, 0)) {
            ready.writable = true;
            ready.readable = m_line->WaitReadable(Side::Equipment, 0);
        } else {
            ready.readable = m_line->WaitReadable(Side::Equipment, timeoutMs);
        }
        ready.woken = m_line->Woken();
        ready.failed = m_line->Closed();
        return ready;
    }

    qint64 Read(char* data, qint64 max) override { return m_line->Read(Side::Equipment, data, max, 0); }
    qint64 Write(const char* data, qint64 size) override { return m_line->Write(Side::Equipment, data, size); }
    bool WaitWritable(int timeoutMs) override { return m_line->WaitWritable(Side::Equipment, timeoutMs); }

    void Wake() override
    {
        if (m_line)
            m_line->Wake();
    }

    void Sleep(int ms) override { m_line->Sleep(ms); }

    void Close() override
    {
        if (m_line)
            m_line->Close();
    }

private:
    std::shared_ptr<LoopbackLine> m_line;
};

} // namespace

std::unique_ptr<EmulatorTransport> EmulatorTransport::CreateLoopback()
{
    return std::make_unique<LoopbackTransport>();
}
