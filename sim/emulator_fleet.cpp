// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulator_fleet.h"

#include <QRegularExpression>

EmulatorFleet::~EmulatorFleet()
{
    Stop();
}

bool EmulatorFleet::Start(const QList<EmulatorOptions>& options, QString* error)
{
    Stop();
    for (qsizetype i = 0; i < options.size(); ++i) {
        auto meter = std::make_unique<EquipmentEmulator>(options.at(i));
        QString why;
        if (!meter->Start(&why)) {
            if (error)
                *error = QStringLiteral("meter %1: %2").arg(i + 1).arg(why);
            Stop();
            return false;
        }
        m_meters.push_back(std::move(meter));
    }
    return true;
}

void EmulatorFleet::Stop()
{
    for (auto& meter : m_meters)
        meter->Stop();
    m_meters.clear();
}

QStringList EmulatorFleet::DevicePaths() const
{
    QStringList paths;
    for (const auto& meter : m_meters)
        paths << meter->DevicePath();
    return paths;
}

QString EmulatorFleet::PortSpec(int firstPort) const
{
    QStringList entries;
    for (std::size_t i = 0; i < m_meters.size(); ++i)
        entries << QStringLiteral("COM%1=%2").arg(firstPort + int(i)).arg(m_meters[i]->DevicePath());
    return entries.join(QLatin1Char(','));
}

QString EmulatorFleet::FaultHelp()
{
    return QStringLiteral("nak-at=n, corrupt-write=n, silent-after=n, garbage-after=n, reply-delay=ms, no-line-end, "
                          "reply-fault=KIND, reply-fault-at=n, reply-fault-reads=n, xon-flood-after=n, model=NAME, version=TEXT");
}

bool EmulatorFleet::ApplyFault(const QString& text, QList<EmulatorOptions>* options, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("--fault '%1': %2").arg(text, why);
        return false;
    };
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return fail(QStringLiteral("expected METER:KEY=VALUE, for example 3:nak-at=10"));
    bool ok = false;
    const int meter = text.left(colon).toInt(&ok);
    if (!ok || meter < 1 || meter > options->size())
        return fail(QStringLiteral("the meter number must be 1 to %1").arg(options->size()));
    EmulatorOptions changed = options->at(meter - 1);
    const QStringList settings = text.mid(colon + 1).split(QLatin1Char(','));
    for (const QString& setting : settings) {
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        const QString key = (equals < 0 ? setting : setting.left(equals)).trimmed();
        const QString value = equals < 0 ? QString() : setting.mid(equals + 1).trimmed();
        const auto number = [&](int minimum, int* target) {
            bool isNumber = false;
            const int v = value.toInt(&isNumber);
            if (!isNumber || v < minimum)
                return fail(QStringLiteral("%1 needs a whole number of at least %2, not '%3'").arg(key).arg(minimum).arg(value));
            *target = v;
            return true;
        };
        const auto text8 = [&](QByteArray* target) {
            if (value.isEmpty() || value.size() > 32 || !QRegularExpression(QStringLiteral("^[\\x21-\\x7E]+$")).match(value).hasMatch())
                return fail(QStringLiteral("%1 needs 1 to 32 printable characters without blanks").arg(key));
            *target = value.toLatin1();
            return true;
        };
        bool good = false;
        if (key == QLatin1String("nak-at") || key == QLatin1String("nak-at-write"))
            good = number(1, &changed.faults.nakAtWrite);
        else if (key == QLatin1String("corrupt-write"))
            good = number(1, &changed.faults.corruptWrite);
        else if (key == QLatin1String("silent-after"))
            good = number(0, &changed.faults.silentAfter);
        else if (key == QLatin1String("garbage-after"))
            good = number(0, &changed.faults.garbageAfter);
        else if (key == QLatin1String("reply-delay"))
            good = number(0, &changed.faults.replyDelayMs);
        else if (key == QLatin1String("reply-fault-at"))
            good = number(0, &changed.faults.replyFaultAt);
        else if (key == QLatin1String("reply-fault-reads"))
            good = number(0, &changed.faults.replyFaultReads);
        else if (key == QLatin1String("xon-flood-after"))
            good = number(0, &changed.faults.xonFloodAfter);
        else if (key == QLatin1String("reply-fault")) {
            good = ReplyFaultFromName(value, &changed.faults.replyFault);
            if (!good)
                return fail(QStringLiteral("reply-fault needs one of %1, not '%2'").arg(ReplyFaultNames(), value));
        }
        else if (key == QLatin1String("no-line-end")) {
            if (!value.isEmpty())
                return fail(QStringLiteral("no-line-end takes no value"));
            changed.faults.noLineEnd = good = true;
        } else if (key == QLatin1String("model"))
            good = text8(&changed.modelName);
        else if (key == QLatin1String("version"))
            good = text8(&changed.versionText);
        else
            return fail(QStringLiteral("unknown key '%1' (known: %2)").arg(key, FaultHelp()));
        if (!good)
            return false;
    }
    (*options)[meter - 1] = changed;
    return true;
}
