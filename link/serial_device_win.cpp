// The serial line on Windows: a COM device opened unshared, DCB line
// settings, COMMTIMEOUTS read time-outs, blocking single-byte reads.

#include "link/serial_device.h"

#include <windows.h>

namespace {

// The one place where system error codes become link errors.
LinkError MapError(DWORD err, bool opening)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return LinkError::Missing;
    case ERROR_ACCESS_DENIED:
        // A COM port that another program holds answers "access denied".
        return opening ? LinkError::Busy : LinkError::PermissionDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return LinkError::Busy;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
        return opening ? LinkError::Missing : LinkError::Gone;
    case ERROR_SEM_TIMEOUT:
        return LinkError::Timeout;
    default:
        return LinkError::Io;
    }
}

QString ErrorText(DWORD err)
{
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, err, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, static_cast<int>(n)).trimmed()
                        : QStringLiteral("system error %1").arg(err);
    if (text)
        ::LocalFree(text);
    return message;
}

class WinSerialDevice final : public SerialDevice {
public:
    ~WinSerialDevice() override { Close(); }

    bool Open(const QString& path) override
    {
        Close();
        // Not shared with anyone: a second open, by any program, fails.
        const HANDLE h = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return FailLast(true);
        if (::GetFileType(h) != FILE_TYPE_CHAR) {
            ::CloseHandle(h);
            return Fail(LinkError::NotSerial, QStringLiteral("not a serial device"));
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

    void Close() override
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return;
        ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

    bool IsOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }

    bool PurgeTransmit() override { return Check(::PurgeComm(m_handle, PURGE_TXCLEAR)); }
    bool PurgeReceive() override { return Check(::PurgeComm(m_handle, PURGE_RXCLEAR)); }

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
        return Check(::SetCommTimeouts(m_handle, &t));
    }

    bool SetDtr(bool on) override { return Check(::EscapeCommFunction(m_handle, on ? SETDTR : CLRDTR)); }
    bool SetRts(bool on) override { return Check(::EscapeCommFunction(m_handle, on ? SETRTS : CLRRTS)); }

    bool ReadByte(std::uint8_t* byte, bool* got) override
    {
        *got = false;
        DWORD n = 0;
        if (!::ReadFile(m_handle, byte, 1, &n, nullptr))
            return FailLast(false);
        *got = n == 1;
        return Succeed();
    }

    bool Write(const QByteArray& data, qint64* written) override
    {
        DWORD n = 0;
        const BOOL ok = ::WriteFile(m_handle, data.constData(), static_cast<DWORD>(data.size()), &n, nullptr);
        *written = n;
        return ok ? Succeed() : FailLast(false);
    }

private:
    bool FailLast(bool opening)
    {
        const DWORD err = ::GetLastError();
        return Fail(MapError(err, opening), ErrorText(err));
    }

    bool Check(BOOL ok) { return ok ? Succeed() : FailLast(false); }

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DCB m_dcb {};
    bool m_haveSettings = false;
};

} // namespace

std::unique_ptr<SerialDevice> SerialDevice::CreatePlatform()
{
    return std::make_unique<WinSerialDevice>();
}
