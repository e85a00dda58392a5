// SPDX-License-Identifier: GPL-3.0-or-later
// The serial line on Windows: a COM device opened unshared, DCB line
// settings, COMMTIMEOUTS read time-outs; reads take what the driver holds
// (ClearCommError tells how much) and wait only for the first byte.

#include "link/serial_device.h"
#include "link/serial_port.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace {

class WinSerialDevice final : public SerialDevice {
public:
    ~WinSerialDevice() override { Close(); }

    bool OpenDevice(const QString& path) override
    {
        // COM10 and up open only through the device namespace; so does any
        // COM name, so the bare name is taken there.
        static const QRegularExpression comName(QStringLiteral("^COM[1-9][0-9]*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QString name = comName.match(path).hasMatch() ? QStringLiteral("\\\\.\\") + path
                                                            : QDir::toNativeSeparators(path);
        // Not shared with anyone: a second open, by any program, fails.
        const HANDLE h = ::CreateFileW(reinterpret_cast<LPCWSTR>(name.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = ::GetLastError();
            // A file or folder another program holds is still no serial device.
            const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<LPCWSTR>(name.utf16()));
            if ((err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED) && attributes != INVALID_FILE_ATTRIBUTES
                && !name.startsWith(QStringLiteral("\\\\.\\")))
                return Fail(LinkError::NotSerial, QStringLiteral("not a serial device"), err);
            return FailSystem(static_cast<SystemErrorCode>(err), true);
        }
        if (::GetFileType(h) != FILE_TYPE_CHAR) {
            ::CloseHandle(h);
            return Fail(LinkError::NotSerial, QStringLiteral("not a serial device"), ERROR_INVALID_HANDLE);
        }
        m_handle = h;
        // Until ConfigurePort sets them, reads use the same bound, so that no
        // read blocks for good when the line settings cannot be read (time-outs
        // left at zero by another program mean "wait for ever").
        COMMTIMEOUTS t {};
        t.ReadTotalTimeoutMultiplier = static_cast<DWORD>(ReadTimeoutMultiplierMs);
        t.ReadTotalTimeoutConstant = static_cast<DWORD>(ReadTimeoutConstantMs);
        ::SetCommTimeouts(h, &t);
        return Succeed();
    }

    void CloseDevice() override
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return;
        ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

    bool IsOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }

    bool PurgeDevice(bool transmit) override
    {
        return Check(::PurgeComm(m_handle, transmit ? PURGE_TXCLEAR : PURGE_RXCLEAR));
    }

    bool ReadLineSettings(LineSettings* settings) override
    {
        DCB dcb {};
        dcb.DCBlength = sizeof dcb;
        if (!::GetCommState(m_handle, &dcb))
            return FailLast(false);
        m_dcb = dcb;
        m_haveSettings = true;
        settings->baudRate = static_cast<int>(dcb.BaudRate);
        settings->dataBits = dcb.ByteSize;
        settings->parity = dcb.Parity == EVENPARITY ? 'E' : dcb.Parity == ODDPARITY ? 'O' : 'N';
        settings->stopBits = dcb.StopBits == TWOSTOPBITS ? 2 : 1;
        settings->ctsFlow = dcb.fOutxCtsFlow != 0;
        settings->dsrFlow = dcb.fOutxDsrFlow != 0;
        return Succeed();
    }

    bool WriteLineSettings(const LineSettings& s) override
    {
        if (!m_haveSettings) {
            LineSettings ignored;
            if (!ReadLineSettings(&ignored))
                return false;
        }
        DCB dcb = m_dcb;
        dcb.BaudRate = static_cast<DWORD>(s.baudRate);
        dcb.ByteSize = static_cast<BYTE>(s.dataBits);
        dcb.Parity = s.parity == 'E' ? EVENPARITY : s.parity == 'O' ? ODDPARITY : NOPARITY;
        dcb.StopBits = s.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
        dcb.fOutxCtsFlow = s.ctsFlow;
        dcb.fOutxDsrFlow = s.dsrFlow;
        // XON and XOFF are data of the handshake: no software flow control,
        // no byte replaced or dropped by the driver.
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fBinary = TRUE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fDsrSensitivity = FALSE;
        if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE)
            dcb.fRtsControl = RTS_CONTROL_ENABLE;
        if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE)
            dcb.fDtrControl = DTR_CONTROL_ENABLE;
        if (!::SetCommState(m_handle, &dcb))
            return FailLast(false);
        m_dcb = dcb;
        return Succeed();
    }

    bool SetReadTimeouts(int multiplierMs, int constantMs) override
    {
        COMMTIMEOUTS t {};
        t.ReadTotalTimeoutMultiplier = static_cast<DWORD>(multiplierMs);
        t.ReadTotalTimeoutConstant = static_cast<DWORD>(constantMs);
        // All zero (the terminal): take what is there and never wait; the
        // terminal waits in WaitReadable instead.
        if (multiplierMs == 0 && constantMs == 0)
            t.ReadIntervalTimeout = MAXDWORD;
        return Check(::SetCommTimeouts(m_handle, &t));
    }

    bool SetDtr(bool on) override { return Check(::EscapeCommFunction(m_handle, on ? SETDTR : CLRDTR)); }
    bool SetRts(bool on) override { return Check(::EscapeCommFunction(m_handle, on ? SETRTS : CLRRTS)); }

    bool ReadDevice(char* data, int max, int* got) override
    {
        *got = 0;
        DWORD queued = 0;
        if (!Queued(&queued))
            return false;
        // Nothing waiting: one byte within the read time-out, then the rest.
        const DWORD want = queued > 0 ? std::min<DWORD>(queued, static_cast<DWORD>(max)) : 1;
        DWORD n = 0;
        if (!::ReadFile(m_handle, data, want, &n, nullptr))
            return FailLast(false);
        *got = static_cast<int>(n);
        if (queued == 0 && n == 1 && max > 1 && Queued(&queued) && queued > 0) {
            DWORD more = 0;
            if (::ReadFile(m_handle, data + 1, std::min<DWORD>(queued, static_cast<DWORD>(max - 1)), &more, nullptr))
                *got += static_cast<int>(more);
        }
        return Succeed();
    }

    // The handle is not overlapped: the wait looks at the driver's input
    // count and at the other handle in turns of a few milliseconds.
    bool WaitDevice(WaitHandle other, int timeoutMs, bool* lineReady, bool* otherReady) override
    {
        const ULONGLONG start = ::GetTickCount64();
        for (;;) {
            DWORD queued = 0;
            if (!Queued(&queued))
                return false;
            *lineReady = queued > 0;
            const DWORD slice = 5;
            *otherReady = other != 0
                          && ::WaitForSingleObject(reinterpret_cast<HANDLE>(other), *lineReady ? 0 : slice)
                                 == WAIT_OBJECT_0;
            if (*lineReady || *otherReady)
                return Succeed();
            if (timeoutMs >= 0 && ::GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs))
                return Succeed();
            if (other == 0)
                ::Sleep(slice);
        }
    }

    bool WriteDevice(const QByteArray& data, qint64* written) override
    {
        DWORD n = 0;
        const BOOL ok = ::WriteFile(m_handle, data.constData(), static_cast<DWORD>(data.size()), &n, nullptr);
        *written = n;
        return ok ? Succeed() : FailLast(false);
    }

private:
    bool FailLast(bool opening)
    {
        return FailSystem(static_cast<SystemErrorCode>(::GetLastError()), opening);
    }

    bool Check(BOOL ok) { return ok ? Succeed() : FailLast(false); }

    bool Queued(DWORD* queued)
    {
        DWORD errors = 0;
        COMSTAT status {};
        if (!::ClearCommError(m_handle, &errors, &status))
            return FailLast(false);
        *queued = status.cbInQue;
        return true;
    }

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DCB m_dcb {};
    bool m_haveSettings = false;
};

} // namespace

bool WaitHandleSignalled(WaitHandle handle)
{
    return handle != 0 && ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0) == WAIT_OBJECT_0;
}

std::unique_ptr<SerialDevice> SerialDevice::CreatePlatform()
{
    return std::make_unique<WinSerialDevice>();
}
