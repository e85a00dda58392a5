// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

// The system's own notice that a serial device came or went, where it sends
// one (Windows: WM_DEVICECHANGE for the COM port interface, received by a
// message-only window of the thread that made the notifier). Elsewhere it
// never fires and Active() is false; PortWatcher watches folders there.
class DeviceChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit DeviceChangeNotifier(QObject* parent = nullptr);
    ~DeviceChangeNotifier() override;

    // Whether the system's notices reach this object.
    bool Active() const;

signals:
    void DevicesChanged();

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
};
