// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fleet_workflow.h"

#include "app/equipment_link.h"
#include "app/port_probe.h"
#include "link/port_table.h"
#include "profile/tprofile.h"

#include <algorithm>

QString FleetDetection::Shortfall() const
{
    if (expected <= 0 || meters.size() >= expected)
        return QString();
    return QStringLiteral("only %1 of %2 expected meter(s) found").arg(meters.size()).arg(expected);
}

QString FleetTally::Text() const
{
    QString text = QStringLiteral("%1 of %2 meter(s) done").arg(done).arg(total);
    if (stopped > 0)
        text += QStringLiteral(", %1 stopped").arg(stopped);
    return text;
}

FleetTally TallyFleet(const QList<FleetResult>& results, int missingPorts)
{
    FleetTally tally;
    tally.total = int(results.size()) + missingPorts;
    tally.failed = missingPorts;
    for (const FleetResult& result : results) {
        if (result.Succeeded())
            ++tally.done;
        else if (result.kind == FleetResult::Kind::Stopped)
            ++tally.stopped;
        else
            ++tally.failed;
    }
    return tally;
}

QStringList FleetFailureLines(const FleetDetection& detection, const QList<FleetResult>& results)
{
    QStringList lines;
    for (qsizetype row = 0; row < results.size() && row < detection.meters.size(); ++row) {
        const FleetResult& result = results[row];
        if (result.Succeeded() || result.kind == FleetResult::Kind::Stopped)
            continue;
        const FleetMeter& meter = detection.meters[row];
        const QString who = QStringLiteral("%1 %2").arg(meter.portName, QString::fromLatin1(meter.modelName));
        lines << QStringLiteral("%1: %2").arg(who, result.Text());
        for (const QString& field : result.differences)
            lines << QStringLiteral("%1: verify: %2").arg(who, field);
    }
    for (const FleetPortFailure& missing : detection.missing)
        lines << missing.Text();
    return lines;
}

QList<int> ExplicitTablePorts()
{
    QList<int> ports;
    const PortTable& table = PortTable::Current();
    if (table.FollowsDevices())
        return ports;
    for (const PortEntry& entry : table.Entries())
        ports << PortTable::IndexOf(entry.name);
    return ports;
}

FleetWorkflow::FleetWorkflow(FleetRun::Observer* observer) : m_observer(observer)
{
}

FleetWorkflow::~FleetWorkflow()
{
    Stop();
    Wait();
}

FleetDetection FleetWorkflow::Detect(const QList<int>& ports, const QList<int>& named, int expected)
{
    FleetDetection detection;
    detection.expected = expected;
    QList<int> probed = ports;
    for (int index : named) {
        if (!probed.contains(index))
            probed << index;
    }
    PortProbe probe;
    probe.Start(probed);
    for (const PortProbeOutcome& outcome : probe.Results()) {
        if (outcome.kind == PortProbeOutcome::Kind::Accepted) {
            FleetMeter meter;
            meter.portIndex = outcome.index;
            meter.portName = outcome.portName;
            meter.devicePath = outcome.devicePath;
            meter.modelName = outcome.modelName;
            meter.modelCode = outcome.modelCode;
            meter.version = outcome.version;
            detection.meters << meter;
            continue;
        }
        const FleetPortFailure failure {outcome.index, outcome.portName, outcome.devicePath, outcome.reason};
        if (named.contains(outcome.index))
            detection.missing << failure;
        else if (outcome.kind == PortProbeOutcome::Kind::NotUsed)
            detection.silent << failure;
    }
    probe.Stop();
    const auto byPort = [](const auto& a, const auto& b) { return a.portIndex < b.portIndex; };
    std::sort(detection.meters.begin(), detection.meters.end(), byPort);
    std::sort(detection.missing.begin(), detection.missing.end(), byPort);
    std::sort(detection.silent.begin(), detection.silent.end(), byPort);
    return detection;
}

FleetSendOptions FleetWorkflow::SendOptionsFor(bool verify, bool backup)
{
    FleetSendOptions options;
    options.accessCode = EquipmentLink::SettingsAccessCode();
    options.verify = verify;
    options.backup = backup;
    return options;
}

bool FleetWorkflow::Start(const FleetDetection& detection, const FleetRun::Job& job, const QString& logDir,
                          QString* error)
{
    if (m_run) {
        *error = QStringLiteral("the fleet is still at work");
        return false;
    }
    if (const QString shortfall = detection.Shortfall(); !shortfall.isEmpty()) {
        *error = shortfall + QStringLiteral("; nothing was written to any meter");
        return false;
    }
    if (detection.meters.isEmpty()) {
        *error = QStringLiteral("no meter answered on any of the ports");
        return false;
    }
    auto run = std::make_unique<FleetRun>(detection.meters, m_observer);
    if (!run->Start(job, logDir, error))
        return false;
    m_run = std::move(run);
    m_logDir = logDir;
    return true;
}

bool FleetWorkflow::StartSend(const FleetDetection& detection, const TProfile& profile, const QString& sentName,
                              const SendPlan& plan, FleetSendOptions options, const QString& logDir, QString* error)
{
    if (!plan.Go()) {
        *error = plan.refusal;
        return false;
    }
    options.only = plan.blocks;
    options.asRead = plan.asRead;
    return Start(detection, FleetSendJob(profile, sentName, options), logDir, error);
}

bool FleetWorkflow::StartReceive(const FleetDetection& detection, const QString& folder, const QByteArray& accessCode,
                                 const QString& logDir, QString* error)
{
    return Start(detection, FleetReceiveJob(folder, accessCode), logDir, error);
}

bool FleetWorkflow::StartVerify(const FleetDetection& detection, const TProfile& profile, ProfileBlocks blocks,
                                const QByteArray& accessCode, const QString& logDir, QString* error)
{
    return Start(detection, FleetVerifyJob(profile, blocks, accessCode), logDir, error);
}

void FleetWorkflow::Stop()
{
    if (m_run)
        m_run->Stop();
}

void FleetWorkflow::Wait()
{
    if (m_run)
        m_run->Wait();
}

QList<FleetResult> FleetWorkflow::Results() const
{
    return m_run ? m_run->Results() : QList<FleetResult>();
}

const QList<FleetMeter>& FleetWorkflow::Meters() const
{
    static const QList<FleetMeter> none;
    return m_run ? m_run->Meters() : none;
}
