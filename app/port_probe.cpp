// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/port_probe.h"

#include "app/transfer_engine.h"

#include "app/model_table.h"
#include "link/cancel_token.h"
#include "link/port_table.h"

#include <algorithm>

struct PortProbe::Slot {
    int index = -1;
    std::shared_ptr<CancelToken> token = std::make_shared<CancelToken>();
    std::thread thread;
    PortProbeOutcome outcome;
    bool concluded = false;
    bool released = false; // the caller decided about an accepted port
    bool winner = false;
    bool closed = false;   // the thread is done with the port
};

PortProbe::PortProbe(QByteArray accessCode)
    : m_accessCode(std::move(accessCode))
{
}

PortProbe::~PortProbe()
{
    Stop();
}

void PortProbe::Start(const QList<int>& order)
{
    for (int index : order) {
        if (index < 0 || index >= PortSlots || Find(index))
            continue;
        auto slot = std::make_unique<Slot>();
        slot->index = index;
        slot->outcome.index = index;
        slot->outcome.portName = PortTable::NameOf(index);
        m_slots.push_back(std::move(slot));
    }
    for (auto& slot : m_slots)
        slot->thread = std::thread(&PortProbe::Run, this, slot.get());
}

PortProbe::Slot* PortProbe::Find(int index)
{
    for (auto& slot : m_slots) {
        if (slot->index == index)
            return slot.get();
    }
    return nullptr;
}

void PortProbe::Run(Slot* slot)
{
    PortProbeOutcome outcome = slot->outcome;
    const auto conclude = [&] {
        std::lock_guard lock(m_mutex);
        // Whatever a stopped probe reached may be the stop's doing.
        if (slot->token->Cancelled())
            outcome.kind = PortProbeOutcome::Kind::Stopped;
        slot->outcome = outcome;
        slot->concluded = true;
        m_changed.notify_all();
    };

    std::unique_ptr<SerialPort> port = StoppablePort(slot->token);
    port->SelectPort(slot->index);
    if (!port->OpenPort()) {
        outcome.kind = PortProbeOutcome::Kind::NotAvailable;
        outcome.devicePath = port->DevicePath();
        outcome.openError = port->LastError();
        outcome.openErrorText = port->LastErrorText();
        outcome.reason = port->LastErrorReason();
        conclude();
        std::lock_guard lock(m_mutex);
        slot->closed = true;
        m_changed.notify_all();
        return;
    }
    outcome.devicePath = port->DevicePath();
    port->ConfigurePort();

    // The sequential scan's identification, step by step: an unknown name
    // still gets its "*?VER", and a version without an answer is number 0.
    outcome.kind = PortProbeOutcome::Kind::NotUsed;
    QByteArray reply;
    const bool answered = port->Ask("*?NAM", NamQueryLimit, ReplyForm {ReplyForm::Kind::Starred}, &reply);
    outcome.reason = TransferEngine::SilentReason(*port, answered ? reply : QByteArray());
    if (answered) {
        const QByteArray name = ModelNameFromReply(reply);
        const int code = ModelCodeOf(name);
        EquipmentVersion version;
        if (port->Ask("*?VER", NamQueryLimit, ReplyForm {ReplyForm::Kind::Text}, &reply))
            version = VersionFromReply(reply);
        if (code != ModelUnknown) {
            outcome.kind = PortProbeOutcome::Kind::Accepted;
            outcome.modelName = name;
            outcome.modelCode = code;
            outcome.version = version;
        }
    }
    conclude();

    if (slot->outcome.kind == PortProbeOutcome::Kind::Accepted) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [slot] { return slot->released; });
        const bool winner = slot->winner;
        lock.unlock();
        if (winner && !m_accessCode.isEmpty()
            && (outcome.modelCode == ModelKestralin || outcome.modelCode == ModelKestralinPlus))
            port->SendCommand(m_accessCode);
    }
    port->ClosePort();
    std::lock_guard lock(m_mutex);
    slot->closed = true;
    m_changed.notify_all();
}

PortProbeOutcome PortProbe::Result(int index)
{
    Slot* slot = Find(index);
    if (!slot) {
        PortProbeOutcome none;
        none.index = index;
        none.portName = PortTable::NameOf(index);
        return none;
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [slot] { return slot->concluded; });
    return slot->outcome;
}

QList<PortProbeOutcome> PortProbe::Results()
{
    QList<PortProbeOutcome> all;
    for (auto& slot : m_slots)
        all << Result(slot->index);
    return all;
}

void PortProbe::Release(int index, bool winner)
{
    Slot* slot = Find(index);
    if (!slot)
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [slot] { return slot->concluded; });
    if (!slot->released) {
        slot->released = true;
        slot->winner = winner;
        m_changed.notify_all();
    }
    m_changed.wait(lock, [slot] { return slot->closed; });
}

void PortProbe::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        for (auto& slot : m_slots) {
            if (!slot->concluded)
                slot->token->Cancel();
            if (!slot->released) {
                slot->released = true; // an accepted port closes without the access code
                slot->winner = false;
            }
        }
        m_changed.notify_all();
    }
    for (auto& slot : m_slots) {
        if (slot->thread.joinable())
            slot->thread.join();
    }
}

int ScanInPortOrder(const QByteArray& accessCode, int firstTried, int portCount,
                    const std::function<void(const PortProbeOutcome&)>& report)
{
    portCount = std::clamp(portCount, 0, PortSlots);
    QList<int> order;
    if (firstTried >= 0 && firstTried < portCount)
        order << firstTried;
    for (int index = 0; index < portCount; ++index)
        order << index;
    PortProbe probe(accessCode);
    probe.Start(order);
    for (int index = 0; index < portCount; ++index) {
        const PortProbeOutcome outcome = probe.Result(index);
        if (outcome.kind == PortProbeOutcome::Kind::Accepted) {
            // The ports above may still be waiting; they are no longer asked.
            probe.Release(index, true);
            report(outcome);
            probe.Stop();
            return index;
        }
        report(outcome);
    }
    return -1;
}
