// SPDX-License-Identifier: GPL-3.0-or-later
// WM_DEVICECHANGE on Windows: a message-only window registered for the COM
// port device interface hears every arrival and removal of a serial port;
// the thread's Qt event loop dispatches its messages.
#include "link/device_change_notifier.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dbt.h>

namespace {

// The COM port device interface (ntddser.h's, which is a driver header).
constexpr GUID ComPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

constexpr const wchar_t* WindowClass = L"KestralinDeviceChangeNotifier";

LRESULT CALLBACK NotifierProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE
                                       || wParam == DBT_DEVNODES_CHANGED)) {
        auto* notifier = reinterpret_cast<DeviceChangeNotifier*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (notifier)
            emit notifier->DevicesChanged();
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

struct DeviceChangeNotifier::Platform {
    HWND window = nullptr;
    HDEVNOTIFY registration = nullptr;
};

DeviceChangeNotifier::DeviceChangeNotifier(QObject* parent)
    : QObject(parent)
    , m_platform(std::make_unique<Platform>())
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = NotifierProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = WindowClass;
    ::RegisterClassW(&windowClass); // fails harmlessly when already registered
    m_platform->window = ::CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!m_platform->window)
        return;
    ::SetWindowLongPtrW(m_platform->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    DEV_BROADCAST_DEVICEINTERFACE_W filter {};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = ComPortInterface;
    m_platform->registration = ::RegisterDeviceNotificationW(m_platform->window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

DeviceChangeNotifier::~DeviceChangeNotifier()
{
    if (m_platform->registration)
        ::UnregisterDeviceNotification(m_platform->registration);
    if (m_platform->window)
        ::DestroyWindow(m_platform->window);
}

bool DeviceChangeNotifier::Active() const
{
    return m_platform->window != nullptr && m_platform->registration != nullptr;
}
