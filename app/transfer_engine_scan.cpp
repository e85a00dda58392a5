// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer engine's detection: the scan of the ports, one by one or all
// at once, and the identification of the equipment on one port.
#include "app/transfer_engine.h"

#include "app/model_table.h"
#include "app/port_probe.h"
#include "link/protocol.h"
#include "link/serial_port.h"

#include <exception>

// ---------------------------------------------------------------- detection

std::unique_ptr<TransferEngine> TransferEngine::Scan(TransferSink& sink, const QByteArray& accessCode, int portCount)
{
    sink.PhaseBegun(QString(), TransferPhase::Detecting, portCount);
    for (int index = 0; index < portCount && !sink.StopRequested(); ++index) {
        auto engine = std::make_unique<TransferEngine>(sink, index);
        engine->SetAccessCode(accessCode);
        PortScanEvent trying;
        trying.index = index;
        trying.count = portCount;
        trying.port = engine->PortName();
        sink.PortScanned(trying);
        if (engine->Probe(portCount)) {
            engine->Close(); // found: it stays with its owner, closed
            return engine;
        }
    }
    return nullptr;
}

std::unique_ptr<TransferEngine> TransferEngine::ScanAllAtOnce(TransferSink& sink, const QByteArray& accessCode,
                                                              int portCount, int firstTried)
{
    std::unique_ptr<TransferEngine> found;
    sink.PhaseBegun(QString(), TransferPhase::Detecting, portCount);
    // Each outcome is told as Probe tells it, in COM order.
    ScanInPortOrder(accessCode, firstTried, portCount, [&](const PortProbeOutcome& outcome) {
        const QString& name = outcome.portName;
        PortScanEvent scan;
        scan.index = outcome.index;
        scan.count = portCount;
        scan.port = name;
        scan.device = outcome.devicePath;
        scan.reason = outcome.reason;
        if (outcome.kind == PortProbeOutcome::Kind::NotAvailable) {
            sink.EngineLog(name + QLatin1String(" not available"));
            if (IsLoggedLinkError(outcome.openError))
                sink.EngineLog(outcome.openErrorText);
            scan.outcome = PortScanEvent::Outcome::NotAvailable;
            scan.error = outcome.openError;
            sink.PortScanned(scan);
            return;
        }
        sink.EngineIdle();
        if (outcome.kind != PortProbeOutcome::Kind::Accepted) {
            sink.EngineProbed(false);
            sink.EngineLog(name + QLatin1String(" -> not used"));
            scan.outcome = PortScanEvent::Outcome::Silent;
            sink.PortScanned(scan);
            return;
        }
        found = std::make_unique<TransferEngine>(sink, outcome.index);
        found->SetAccessCode(accessCode);
        EquipmentIdentity& identity = found->m_identity;
        identity.modelCode = outcome.modelCode;
        identity.modelName = QString::fromLatin1(outcome.modelName);
        identity.versionNumber = outcome.version.number;
        identity.versionText = QString::fromLatin1(outcome.version.text);
        sink.EngineProbed(true);
        sink.EngineLog(QStringLiteral("%1 -> %2 ver%3").arg(name, identity.modelName, identity.versionText));
        if (identity.versionNumber < CBandVersionLimit)
            sink.EngineLog(QLatin1String(CBandNotice));
        scan.outcome = PortScanEvent::Outcome::Found;
        scan.model = identity.modelName;
        scan.version = identity.versionText;
        sink.PortScanned(scan);
    });
    return found;
}

bool TransferEngine::Probe(int portCount)
{
    const QString name = PortName();
    PortScanEvent scan;
    scan.index = PortIndex();
    scan.count = portCount;
    scan.port = name;
    if (!m_port->OpenPort()) {
        m_sink.EngineLog(name + QLatin1String(" not available"));
        LogLinkProblem();
        scan.outcome = PortScanEvent::Outcome::NotAvailable;
        scan.device = m_port->DevicePath();
        scan.reason = m_port->LastErrorReason();
        scan.error = m_port->LastError();
        m_sink.PortScanned(scan);
        return false;
    }
    scan.device = m_port->DevicePath();
    m_sink.EngineIdle();
    m_port->ConfigurePort();
    if (Identify()) {
        m_sink.EngineProbed(true);
        m_sink.EngineLog(QStringLiteral("%1 -> %2 ver%3").arg(name, m_identity.modelName, m_identity.versionText));
        if (m_identity.versionNumber < CBandVersionLimit)
            m_sink.EngineLog(QLatin1String(CBandNotice));
        scan.outcome = PortScanEvent::Outcome::Found;
        scan.model = m_identity.modelName;
        scan.version = m_identity.versionText;
        m_sink.PortScanned(scan);
        return true;
    }
    m_sink.EngineProbed(false);
    m_sink.EngineLog(name + QLatin1String(" -> not used"));
    scan.outcome = PortScanEvent::Outcome::Silent;
    scan.reason = SilentReason(*m_port, m_lastNameReply);
    m_sink.PortScanned(scan);
    m_port->ClosePort();
    return false;
}

bool TransferEngine::Identify()
{
    // A reply without a "*", or not one clean line of text, is no answer.
    QByteArray reply;
    m_lastNameReply.clear();
    if (!m_port->Ask("*?NAM", NamQueryLimit, ReplyForm {ReplyForm::Kind::Starred}, &reply))
        return false;
    m_lastNameReply = reply;
    const QByteArray name = ModelNameFromReply(reply);
    const int code = ModelCodeOf(name);

    // No answer or no digit: version 0, so the C-band notice shows.
    EquipmentVersion version;
    if (m_port->Ask("*?VER", NamQueryLimit, ReplyForm {ReplyForm::Kind::Text}, &reply))
        version = VersionFromReply(reply);
    if (code == ModelUnknown)
        return false;

    m_identity.modelCode = code;
    m_identity.modelName = QString::fromLatin1(name);
    m_identity.versionNumber = version.number;
    m_identity.versionText = QString::fromLatin1(version.text);
    if (code == ModelKestralin || code == ModelKestralinPlus)
        m_port->SendCommand(m_accessCode, true); // secret: "**" in the serial trace
    return true;
}

