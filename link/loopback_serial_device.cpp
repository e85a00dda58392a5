// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of an in-process line (LoopbackLine): a device with no
// driver below it, so settings are only recorded and writes never wait on a
// wire; reads keep the time-outs a real device has.

#include "link/loopback_line.h"
#include "link/serial_device.h"

#include <algorithm>
#include <chrono>

namespace {

class LoopbackSerialDevice final : public SerialDevice {
public:
    ~LoopbackSerialDevice() override { Close(); }

    bool IsOpen() const override { return m_line != nullptr; }

    bool ReadLineSettings(LineSettings* settings) override
    {
        if (!CheckOpen())
            return false;
        *settings = m_settings;
        return Succeed();
    }

    bool WriteLineSettings(const LineSettings& settings) override
    {
        if (!CheckOpen())
            return false;
        m_settings = settings;
        return Succeed();
    }

    bool SetReadTimeouts(int multiplierMs, int constantMs) override
    {
        if (!CheckOpen())
            return false;
        m_readWaitMs = multiplierMs + constantMs;
        return Succeed();
    }

    bool SetDtr(bool) override { return CheckOpen() && Succeed(); }
    bool SetRts(bool) override { return CheckOpen() && Succeed(); }

protected:
    bool OpenDevice(const QString& path) override
    {
        std::shared_ptr<LoopbackLine> line = LoopbackLine::Find(path);
        if (!line)
            return FailAs(LinkError::Missing, QStringLiteral("no such line"));
        if (!line->AttachProgram())
            return FailAs(LinkError::Busy, QStringLiteral("the line is open in another port"));
        m_line = std::move(line);
        m_settings = LineSettings {9600, 8, 'N', 1, false, false};
        m_readWaitMs = 105;
        return Succeed();
    }

    void CloseDevice() override
    {
        if (!m_line)
            return;
        m_line->DetachProgram();
        m_line.reset();
    }

    bool PurgeDevice(bool transmit) override
    {
        if (!CheckOpen())
            return false;
        if (!transmit)
            m_line->Purge(LoopbackLine::Side::Program);
        return Succeed();
    }

    bool ReadDevice(char* data, int max, int* got) override
    {
        *got = 0;
        if (!CheckOpen())
            return false;
        const qsizetype n = m_line->Read(LoopbackLine::Side::Program, data, max, m_readWaitMs);
        if (n < 0)
            return Gone();
        *got = static_cast<int>(n);
        return Succeed();
    }

    bool WaitDevice(WaitHandle other, int timeoutMs, bool* lineReady, bool* otherReady) override
    {
        if (!CheckOpen())
            return false;
        // The other handle is the platform's: it is looked at between short
        // waits on the line.
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            const int slice = timeoutMs < 0 ? 5
                                            : static_cast<int>(std::clamp<long long>(
                                                std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    deadline - Clock::now()).count(), 0, 5));
            *lineReady = m_line->WaitReadable(LoopbackLine::Side::Program, slice);
            *otherReady = WaitHandleSignalled(other);
            if (*lineReady || *otherReady || (timeoutMs >= 0 && Clock::now() >= deadline))
                return Succeed();
        }
    }

    bool WriteDevice(const QByteArray& data, qint64* written) override
    {
        *written = 0;
        if (!CheckOpen())
            return false;
        qsizetype done = 0;
        while (done < data.size()) {
            const qsizetype n = m_line->Write(LoopbackLine::Side::Program, data.constData() + done, data.size() - done);
            if (n < 0)
                return Gone();
            done += n;
            *written = done;
            if (n == 0 && !m_line->WaitWritable(LoopbackLine::Side::Program, 1000))
                return m_line->Closed() ? Gone() : Fail(LinkError::Timeout, QStringLiteral("the line takes no more bytes"));
        }
        return Succeed();
    }

private:
    bool CheckOpen() { return m_line ? true : Fail(LinkError::Io, QStringLiteral("the line is not open")); }
    bool Gone() { return FailAs(LinkError::Gone, QStringLiteral("the line was closed")); }
    // With the code this system's own devices give for the failure.
    bool FailAs(LinkError error, const QString& detail) { return Fail(error, detail, SystemCodeFor(error)); }

    std::shared_ptr<LoopbackLine> m_line;
    LineSettings m_settings;
    int m_readWaitMs = 105;
};

} // namespace

std::unique_ptr<SerialDevice> SerialDevice::CreateLoopback()
{
    return std::make_unique<LoopbackSerialDevice>();
}
