// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/transfer_engine.h"
#include "base/settings.h"
#include "profile/detected_model_source.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class FrontEnd;
class SerialPort;
class SessionLog;
class ShownState;

// The equipment link of the window: which port the equipment was detected on
// and what it said it is, the port table kept up to date with the devices
// present, and the settings every exchange needs (the access code, fast
// detection). The workflows take the port from here.
class EquipmentLink : public DetectedModelSource, private TransferSink {
public:
    // The settings it reads (base/settings.h).
    static constexpr const char* AccessCodeSettingsKey = Settings::AccessCode.key;
    static constexpr const char* DefaultAccessCode = Settings::AccessCode.fallback;
    static constexpr const char* FastDetectionSettingsKey = Settings::FastDetection.key;
    static constexpr const char* LastPortSettingsKey = Settings::LastPort.key;

    EquipmentLink(FrontEnd& ui, SessionLog& log, ShownState& shown);
    // The access code of the settings (AccessCodeSettingsKey), else the default.
    static QByteArray SettingsAccessCode();
    ~EquipmentLink() override;

    // Brings the default port table up to date with the devices present
    // (PortTable::Refresh), logs each device that came or went, and makes the
    // equipment not detected when the detected port's device went away. Every
    // detection calls it first; an explicit table never changes.
    void RefreshPorts();
    // The scan of the ports. true when it found a model of this program's
    // (its name then goes into message 0 of the profile).
    bool Detect();

    bool Detected() const { return m_detected; }
    int DetectedPortIndex() const { return m_detectedPort; }
    // "COM3" while detected, else empty.
    QString DetectedPortName() const { return m_detected ? m_detectedPortName : QString(); }
    int ModelCode() const { return m_modelCode; }   // of the last accepted model
    QString ModelName() const { return m_modelName; }
    QString VersionText() const { return m_versionText; }
    float VersionNumber() const { return m_versionNumber; }
    int GetDetectedModel() const override { return m_publishedModel; }

    // The access code the equipment expects before memory transfers; also
    // masked when typed in the terminal while a trace runs.
    void SetAccessCode(const QByteArray& code);
    QByteArray AccessCode() const { return m_accessCode; }
    // Detection with every port probed at once: the same result and log
    // lines as the port-by-port scan, in one silent wait instead of one per
    // port. Read from the settings when the link is made; not stored here.
    void SetFastDetection(bool on) { m_fastDetection = on; }
    bool FastDetection() const { return m_fastDetection; }

    // Asked between lines and reads: true ends the transfer or scan there
    // (the command line's Ctrl+C). None: never.
    void SetStopRequest(std::function<bool()> stop) { m_stopRequest = std::move(stop); }

    // The engine of the detected port (left by detection, closed) or null.
    TransferEngine* Engine() const { return m_engine.get(); }
    SerialPort* Port() const;
    // A fresh engine on the detected port, opened (a device that does not
    // open gets its reason logged). Call only when Detected().
    TransferEngine& OpenDetectedPort();
    // The same engine, its port not opened yet: Send, Receive and Read open
    // it themselves, once (an open that flushes the line throws away the XON
    // the equipment already sent).
    TransferEngine& DetectedPortEngine();
    void DropPort();

private:
    // Nothing detected: panels and the Detect image as at start.
    void Forget();
    // TransferSink: the engines' lines go to the log, the rest to the front end.
    void EngineLog(const QString& line) override;
    void EngineProgress(int done, int total) override;
    void EngineProbed(bool found) override;
    void EngineIdle() override;
    // The events go to the front end as they are.
    bool StopRequested() override { return m_stopRequest && m_stopRequest(); }
    void PhaseBegun(const QString& port, TransferPhase phase, int total) override;
    void ProblemFound(const TransferProblem& problem) override;
    void PortScanned(const PortScanEvent& scan) override;

    FrontEnd& m_ui;
    SessionLog& m_log;
    ShownState& m_shown;
    std::unique_ptr<TransferEngine> m_engine;
    int m_modelCode = 0;
    int m_publishedModel = ModelUnknown;
    QString m_modelName;
    QString m_versionText;
    float m_versionNumber = 0.0f;
    bool m_detected = false;
    int m_detectedPort = -1;
    QString m_detectedPortName;
    // The detected port's device and its stay in the default table (PortEntry::presence).
    QString m_detectedDevice;
    std::uint64_t m_detectedPresence = 0;
    QByteArray m_accessCode = DefaultAccessCode;
    bool m_fastDetection = false;
    std::function<bool()> m_stopRequest;
};
