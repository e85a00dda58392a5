// SPDX-License-Identifier: GPL-3.0-or-later
// The serial devices of a Windows machine: every COM port the system knows,
// from the Ports device class (SetupAPI: the name Device Manager shows, such
// as "USB Serial Port (COM5)") and from HARDWARE\DEVICEMAP\SERIALCOMM, where
// every serial driver, including virtual ones that have no device node, lists
// the COM name it serves. A COM name is the device's own name there: it is
// already stable, and the port takes that very name in the table.

#include "link/port_device_source.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <devguid.h>
#include <setupapi.h>

#include <QHash>
#include <QRegularExpression>

namespace {

// "COM5" -> "COM5"; "\\.\COM12" -> "COM12"; anything else empty.
QString ComName(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?(COM[1-9][0-9]*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

QString RegistryString(HKEY key, const wchar_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return QString();
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
        return QString();
    return QString::fromWCharArray(value.c_str());
}

// COM name -> the friendly name of its device, from the Ports class.
QHash<QString, QString> FriendlyNames()
{
    QHash<QString, QString> names;
    const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA info {};
    info.cbSize = sizeof info;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const QString name = ComName(RegistryString(key, L"PortName"));
        ::RegCloseKey(key);
        if (name.isEmpty())
            continue;
        wchar_t friendly[512] = {};
        if (::SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, nullptr,
                                                reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                                nullptr)
            || ::SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_DEVICEDESC, nullptr,
                                                   reinterpret_cast<BYTE*>(friendly),
                                                   sizeof friendly - sizeof(wchar_t), nullptr))
            names.insert(name, QString::fromWCharArray(friendly));
        else
            names.insert(name, QString());
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return names;
}

// The COM names the serial drivers serve now.
QStringList SerialCommNames()
{
    QStringList names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[256];
        DWORD valueNameSize = 256;
        wchar_t data[256] = {};
        DWORD dataSize = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG r = ::RegEnumValueW(key, i, valueName, &valueNameSize, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &dataSize);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const QString name = ComName(QString::fromWCharArray(data));
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    ::RegCloseKey(key);
    return names;
}

class SystemSource final : public PortDeviceSource {
public:
    QList<PresentDevice> PresentDevices() const override
    {
        const QHash<QString, QString> friendly = FriendlyNames();
        QStringList names = SerialCommNames();
        for (auto it = friendly.cbegin(); it != friendly.cend(); ++it) {
            if (!names.contains(it.key()))
                names.append(it.key());
        }
        QList<PresentDevice> devices;
        for (const QString& name : names) {
            // COM10 and up open only through the device namespace.
            const QString path = name.size() > 4 ? QStringLiteral("\\\\.\\") + name : name;
            PresentDevice device {path, path, friendly.value(name)};
            device.ownName = name;
            devices.append(device);
        }
        return devices;
    }

    bool NotifiesDeviceChanges() const override { return true; }
};

} // namespace

std::shared_ptr<const PortDeviceSource> SystemPortDevices()
{
    static const std::shared_ptr<const PortDeviceSource> source = std::make_shared<SystemSource>();
    return source;
}
