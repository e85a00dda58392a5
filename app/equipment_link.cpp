// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/equipment_link.h"

#include "app/frontend.h"
#include "app/model_table.h"
#include "app/session_log.h"
#include "app/shown_state.h"
#include "base/settings.h"
#include "link/port_table.h"
#include "link/serial_port.h"
#include "link/serial_trace.h"


#include <new>

EquipmentLink::EquipmentLink(FrontEnd& ui, SessionLog& log, ShownState& shown)
    : m_ui(ui), m_log(log), m_shown(shown)
{
    m_accessCode = SettingsAccessCode();
    m_fastDetection = Settings::Value(Settings::FastDetection);
    SerialTrace::AddTypedSecret(m_accessCode);
}

QByteArray EquipmentLink::SettingsAccessCode()
{
    return Settings::Value(Settings::AccessCode).toLatin1();
}

EquipmentLink::~EquipmentLink()
{
    DropPort();
}

void EquipmentLink::SetAccessCode(const QByteArray& code)
{
    m_accessCode = code;
    SerialTrace::AddTypedSecret(code);
}

SerialPort* EquipmentLink::Port() const
{
    return m_engine ? &m_engine->Port() : nullptr;
}

TransferEngine& EquipmentLink::OpenDetectedPort()
{
    TransferEngine& engine = DetectedPortEngine();
    engine.Open(); // when it does not open, the first command fails and says so
    return engine;
}

TransferEngine& EquipmentLink::DetectedPortEngine()
{
    DropPort();
    m_engine = std::make_unique<TransferEngine>(static_cast<TransferSink&>(*this), m_detectedPort);
    m_engine->SetAccessCode(m_accessCode);
    return *m_engine;
}

void EquipmentLink::DropPort()
{
    if (m_engine) {
        m_engine->Close();
        m_engine.reset();
    }
}

void EquipmentLink::EngineLog(const QString& line)
{
    m_log.Log(line);
}

void EquipmentLink::EngineProgress(int done, int total)
{
    m_ui.ShowProgress(done, total);
}

void EquipmentLink::EngineProbed(bool found)
{
    m_ui.SetDetectImage(found ? DetectImage::Found : DetectImage::NotFound);
}

void EquipmentLink::PhaseBegun(const QString& port, TransferPhase phase, int total)
{
    m_ui.PhaseBegun(port, phase, total);
}

void EquipmentLink::ProblemFound(const TransferProblem& problem)
{
    m_ui.ProblemFound(problem);
}

void EquipmentLink::PortScanned(const PortScanEvent& scan)
{
    m_ui.PortScanned(scan);
}

void EquipmentLink::EngineIdle()
{
    m_ui.ProcessMessages();
}

void EquipmentLink::Forget()
{
    m_detected = false;
    m_detectedPort = -1;
    m_detectedPortName.clear();
    m_shown.SetPanel(StatusPanel::Model, QString());
    m_shown.SetPanel(StatusPanel::Port, QString());
}

void EquipmentLink::RefreshPorts()
{
    for (const PortChange& change : PortTable::Refresh())
        m_log.Log(change.LogLine());
    const PortTable& table = PortTable::Current();
    if (!m_detected || !table.FollowsDevices() || table.Entry(m_detectedPort).presence == m_detectedPresence)
        return;
    // The meter's adapter was pulled (or another took its name): what was
    // found there is no longer there.
    m_log.Log(QStringLiteral("%1: the equipment is no longer detected, its device has gone: %2")
                  .arg(PortTable::NameOf(m_detectedPort), m_detectedDevice));
    Forget();
    m_ui.SetDetectImage(DetectImage::NotFound); // as at start: nothing found
}

bool EquipmentLink::Detect()
{
    RefreshPorts();
    m_shown.SetEnabled(Command::ToolsDetect, false);
    m_log.Log(QStringLiteral("Detecting equipment and COM port"));
    m_ui.ProcessMessages();

    DropPort();
    Forget();
    try {
        if (m_fastDetection) {
            const int lastPort = PortTable::IndexOf(Settings::Value(Settings::LastPort));
            m_engine = TransferEngine::ScanAllAtOnce(*this, m_accessCode, PortSlots, lastPort);
        } else {
            m_engine = TransferEngine::Scan(*this, m_accessCode, PortSlots);
        }
    } catch (const std::bad_alloc&) {
        m_log.Log(QStringLiteral("Unable to create object port"));
        m_shown.SetEnabled(Command::ToolsDetect, true);
        return false;
    }

    bool accepted = false;
    if (m_engine) {
        const EquipmentIdentity& found = m_engine->Identity();
        m_modelCode = found.modelCode;
        m_modelName = found.modelName;
        m_versionNumber = found.versionNumber;
        m_versionText = found.versionText;
        if (found.modelCode == ModelKestralin || found.modelCode == ModelKestralinPlus) {
            m_publishedModel = found.modelCode;
            accepted = true;
        }
        m_detected = true;
        m_detectedPort = m_engine->PortIndex();
        m_detectedPortName = m_engine->PortName();
        const PortEntry entry = PortTable::Current().Entry(m_detectedPort);
        m_detectedDevice = entry.device;
        m_detectedPresence = entry.presence;
        m_shown.SetPanel(StatusPanel::Model, m_modelName);
        m_shown.SetPanel(StatusPanel::Port, m_engine->PortName());
        if (Settings::Value(Settings::LastPort) != m_engine->PortName())
            Settings::SetValue(Settings::LastPort, m_engine->PortName());
    }
    m_shown.SetEnabled(Command::ToolsDetect, true);
    return accepted;
}
