// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serial_device.h"

#include <atomic>

// Lets another thread stop the work on a port at once: a SerialPort given
// this token (SerialPort::SetStopToken) waits on the line and on the token
// together, so a handshake that waits on a silent line gives up as soon as
// the token is cancelled instead of after its 32 empty reads. Shared by
// whoever holds the port and whoever may stop it.
class CancelToken {
public:
    CancelToken();
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }
    // Signalled once cancelled: what SerialDevice::WaitReadable waits on
    // besides the line (a descriptor on POSIX, an event on Windows); the
    // platform's "none" when it could not be made (then a stop is seen
    // after the read in progress, within 105 ms).
    WaitHandle Handle() const { return m_handle; }

private:
    std::atomic<bool> m_cancelled {false};
    WaitHandle m_handle;
    WaitHandle m_signal; // the write end on POSIX
};
