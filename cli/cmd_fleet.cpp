// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli fleet detect / send / receive: every meter connected at once,
// one engine and one thread per port, one log file per meter, a status line
// per meter while they work and a summary table at the end.

#include "app/equipment_link.h"
#include "app/fleet_run.h"
#include "app/fleet_workflow.h"
#include "app/send_plan.h"
#include "base/end_signals.h"
#include "base/settings.h"
#include "cli/cli_command.h"
#include "cli/cli_json.h"
#include "cli/cli_link.h"
#include "cli/cli_progress.h"
#include "link/port_table.h"
#include "profile/pro_file.h"
#include "profile/profile_blocks.h"
#include "profile/tprofile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

#include <unistd.h>

namespace {

// --ports takes the table (COM1=/dev/ttyUSB0,...) as for every command, or,
// for the fleet, a plain list of names (COM1,COM4) that limits the fleet to
// those ports of the table in force.
struct FleetPorts {
    CliOptions link;      // what sets the table
    QList<int> ports;     // the ports the fleet works on
};

bool ReadFleetPorts(const CliCall& call, FleetPorts* out)
{
    out->link = call.Global();
    out->ports = AllPorts();
    if (!out->link.portsGiven || out->link.ports.contains(QLatin1Char('=')))
        return true;
    out->link.portsGiven = false;
    out->link.ports.clear();
    out->ports.clear();
    for (const QString& name : call.Global().ports.split(QLatin1Char(','))) {
        const int index = PortTable::IndexOf(name.trimmed());
        if (index < 0) {
            call.UsageError(QStringLiteral("--ports: '%1' is not a port name (COM1..COM16) nor a map entry")
                                .arg(CliCall::Shown(name.trimmed())));
            return false;
        }
        if (!out->ports.contains(index))
            out->ports << index;
    }
    std::sort(out->ports.begin(), out->ports.end());
    return true;
}

QString ModelText(const FleetMeter& meter)
{
    return QString::fromLatin1(meter.modelName);
}

// ---- the status lines ---------------------------------------------------------

// The fleet as JSON Lines: what each event says of its meter.
QJsonObject meterJson(const char* event, const FleetMeter& meter)
{
    return {
        {QStringLiteral("event"), QLatin1String(event)},
        {QStringLiteral("port"), meter.portName},
        {QStringLiteral("device"), meter.devicePath},
        {QStringLiteral("model"), ModelText(meter)},
    };
}

// "sent", "not_verified", "equal": how a meter's work ended, as a word.
QString resultWord(FleetResult::Kind kind)
{
    switch (kind) {
    case FleetResult::Kind::Waiting: return QStringLiteral("waiting");
    case FleetResult::Kind::Running: return QStringLiteral("working");
    case FleetResult::Kind::Sent: return QStringLiteral("sent");
    case FleetResult::Kind::Verified: return QStringLiteral("verified");
    case FleetResult::Kind::NotVerified: return QStringLiteral("not_verified");
    case FleetResult::Kind::Received: return QStringLiteral("received");
    case FleetResult::Kind::Failed: return QStringLiteral("failed");
    case FleetResult::Kind::Stopped: return QStringLiteral("stopped");
    case FleetResult::Kind::Equal: return QStringLiteral("equal");
    case FleetResult::Kind::Differs: return QStringLiteral("differs");
    }
    return QString();
}

QJsonObject resultJson(const FleetMeter& meter, const FleetResult& result)
{
    QJsonObject object = meterJson("result", meter);
    object[QStringLiteral("result")] = resultWord(result.kind);
    object[QStringLiteral("ok")] = result.Succeeded();
    object[QStringLiteral("text")] = result.Text();
    object[QStringLiteral("seconds")] = std::round(result.seconds * 10) / 10;
    object[QStringLiteral("failed_line")] = result.failedLine > 0 && !result.failedRead ? QJsonValue(result.failedLine) : QJsonValue();
    object[QStringLiteral("file")] = result.file.isEmpty() ? QJsonValue() : QJsonValue(QDir::toNativeSeparators(result.file));
    object[QStringLiteral("backup")] = result.backup.isEmpty() ? QJsonValue() : QJsonValue(QDir::toNativeSeparators(result.backup));
    object[QStringLiteral("differences")] = DifferencesJson(result.fields);
    object[QStringLiteral("unverified")] = QJsonArray::fromStringList(result.unverified);
    QJsonArray problems;
    if (result.kind == FleetResult::Kind::Failed) {
        const QString reason = !result.detail.isEmpty() ? result.detail
            : result.failedLine > 0 ? QStringLiteral("the equipment refused the line or did not answer")
                                    : result.Text();
        problems.append(ProblemJson(meter.portName, result.failedRead ? 0 : result.failedLine, reason));
    } else if (result.kind == FleetResult::Kind::NotVerified || result.kind == FleetResult::Kind::Differs) {
        problems.append(ProblemJson(meter.portName, 0, result.Text()));
    }
    object[QStringLiteral("problems")] = problems;
    return object;
}

// One line per meter while they work, on standard error like the single
// commands' progress: on a terminal (and without --quiet) the lines are
// drawn once and then rewritten in place. Otherwise nothing shows there, and
// each meter's start and end is a plain line of the log on standard output;
// with --json each event is a line of JSON there instead.
class StatusBoard : public FleetRun::Observer {
public:
    StatusBoard(const QList<FleetMeter>& meters, const QString& verb, bool quiet, bool json)
        : m_meters(meters), m_verb(verb), m_tty(::isatty(STDERR_FILENO) == 1 && !quiet), m_json(json),
          m_plain(!m_tty && !json && !quiet)
    {
        m_rows.resize(meters.size());
    }

    void MeterStarted(int row) override
    {
        std::lock_guard lock(m_mutex);
        m_rows[row].state = QStringLiteral("working");
        if (m_json)
            print([&] { PrintJsonLine(meterJson("started", m_meters[row])); });
        if (m_plain)
            print([&] { CliOut(QStringLiteral("%1 %2: %3 started").arg(m_meters[row].portName, ModelText(m_meters[row]), m_verb)); });
        m_changed = true;
        m_wake.notify_all();
    }
    void MeterProgress(int row, int done, int total) override
    {
        std::lock_guard lock(m_mutex);
        m_rows[row].done = done;
        m_rows[row].total = total;
        m_changed = true;
    }
    void MeterPhase(int row, TransferPhase phase) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_rows[row].finished) {
            m_rows[row].state = PhaseWord(phase);
            m_rows[row].done = 0;
            if (m_json)
                print([&] {
                    QJsonObject event = meterJson("phase", m_meters[row]);
                    event[QStringLiteral("phase")] = PhaseWord(phase);
                    PrintJsonLine(event);
                });
        }
        m_changed = true;
    }
    void MeterFinished(int row, const FleetResult& result) override
    {
        std::lock_guard lock(m_mutex);
        m_rows[row].state = result.Text();
        m_rows[row].finished = true;
        ++m_finished;
        if (m_json)
            print([&] { PrintJsonLine(resultJson(m_meters[row], result)); });
        if (m_plain)
            print([&] {
                CliOut(QStringLiteral("%1 %2: %3 (%4 s)")
                           .arg(m_meters[row].portName, ModelText(m_meters[row]), result.Text())
                           .arg(result.seconds, 0, 'f', 1));
            });
        m_changed = true;
        m_wake.notify_all();
    }

    // Draws until every meter has finished (on a terminal, ten times a second
    // at most); calls stop once when the user interrupts.
    void Follow(const std::function<void()>& stop)
    {
        std::unique_lock lock(m_mutex);
        bool stopped = false;
        while (m_finished < m_rows.size()) {
            if (EndSignalGuard::Requested() && !stopped) {
                stopped = true;
                lock.unlock();
                stop();
                lock.lock();
            }
            if (m_tty && m_changed) {
                Draw();
                m_changed = false;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
        }
        if (m_tty)
            Draw();
    }

private:
    struct Row {
        QString state = QStringLiteral("waiting");
        int done = 0;
        int total = 0;
        bool finished = false;
    };

    // Standard output's line between two drawings of the table: the table
    // is on standard error, so a terminal showing both keeps them apart.
    template <typename F>
    void print(F&& write)
    {
        write();
    }

    void Draw()
    {
        QStringList lines;
        for (qsizetype r = 0; r < m_rows.size(); ++r) {
            const Row& row = m_rows[r];
            const QString bar = CliProgress::Bar(row.done, row.total, 20);
            const QString count = row.total > 0 ? QStringLiteral("%1/%2").arg(row.done).arg(row.total) : QString();
            const QString line = QStringLiteral("%1 %2 [%3] %4 %5")
                                     .arg(m_meters[r].portName, -5)
                                     .arg(ModelText(m_meters[r]), -12)
                                     .arg(bar)
                                     .arg(count, -7)
                                     .arg(row.state);
            lines << line;
        }
        m_block.Draw(lines);
    }

    QList<FleetMeter> m_meters;
    QString m_verb;
    bool m_tty;
    bool m_json;
    bool m_plain;
    CliProgressBlock m_block {stderr};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<Row> m_rows;
    qsizetype m_finished = 0;
    bool m_changed = true;
};

// The table after the run: port, model, result, seconds; a named port
// without a meter is a row of its own.
void PrintSummary(const FleetDetection& detection, const QList<FleetResult>& results, const QString& logDir)
{
    const QList<FleetMeter>& meters = detection.meters;
    int resultWidth = int(QStringLiteral("RESULT").size());
    for (const FleetResult& result : results)
        resultWidth = std::max(resultWidth, int(result.Text().size()));
    for (const FleetPortFailure& missing : detection.missing)
        resultWidth = std::max(resultWidth, int(missing.reason.size()));
    const auto line = [&](const QString& port, const QString& model, const QString& result, const QString& seconds) {
        return QStringLiteral("%1  %2  %3  %4").arg(port, -5).arg(model, -12).arg(result, -resultWidth).arg(seconds, 7);
    };
    CliOut(QString());
    CliOut(line(QStringLiteral("PORT"), QStringLiteral("MODEL"), QStringLiteral("RESULT"), QStringLiteral("SECONDS")));
    for (qsizetype i = 0; i < meters.size(); ++i)
        CliOut(line(meters[i].portName, ModelText(meters[i]), results[i].Text(),
                    QString::number(results[i].seconds, 'f', 1)));
    for (const FleetPortFailure& missing : detection.missing)
        CliOut(line(missing.portName, QStringLiteral("-"), missing.reason, QStringLiteral("-")));
    CliOut(QStringLiteral("%1; logs in %2")
               .arg(TallyFleet(results, int(detection.missing.size())).Text(), QDir::toNativeSeparators(logDir)));
}

// The ports the user named, each of which must hold a meter: the list of
// --ports COM1,COM4, or every port of a table given as a map.
QList<int> NamedPorts(const CliCall& call, const FleetPorts& ports)
{
    if (call.Global().portsGiven && !call.Global().ports.contains(QLatin1Char('=')))
        return ports.ports;
    return ExplicitTablePorts();
}

// Sets the table up and detects the fleet, accounting for every port named;
// false after saying why when there is nothing to work on.
bool FindMeters(const CliCall& call, CliDemo* demo, FleetDetection* detection, int* status)
{
    FleetPorts ports;
    if (!ReadFleetPorts(call, &ports)) {
        *status = ExitUsage;
        return false;
    }
    int expected = 0;
    if (call.IsSet("expect")) {
        bool ok = false;
        expected = call.Value("expect").toInt(&ok);
        if (!ok || expected < 1 || expected > PortSlots) {
            *status = call.UsageError(QStringLiteral("--expect: '%1' is not a number of meters from 1 to %2")
                                          .arg(CliCall::Shown(call.Value("expect")))
                                          .arg(PortSlots));
            return false;
        }
    }
    QString error;
    if (!SetUpCliLink(ports.link, demo, &error)) {
        call.Note(error);
        *status = ExitUsage;
        return false;
    }
    // The default table follows the adapters present now (an explicit one
    // never changes); a name plugged in since the table was read is probed too.
    for (const PortChange& change : PortTable::Refresh())
        call.Note(change.LogLine());
    const QList<int> named = NamedPorts(call, ports);
    if (!call.Global().portsGiven || call.Global().ports.contains(QLatin1Char('=')))
        ports.ports = AllPorts();
    *detection = FleetWorkflow::Detect(ports.ports, named, expected);
    // Every meter counted on and not found is a failure, said as one.
    for (const FleetPortFailure& missing : detection->missing)
        call.Note(missing.Text());
    if (const QString shortfall = detection->Shortfall(); !shortfall.isEmpty()) {
        *status = call.Fail(shortfall + QStringLiteral("; nothing was written to any meter"));
        return false;
    }
    if (detection->meters.isEmpty()) {
        for (const FleetPortFailure& silent : detection->silent)
            call.Note(silent.Text());
        *status = call.Fail(QStringLiteral("no meter answered on any of the ports"));
        return false;
    }
    return true;
}

// The exit status of an interrupted command: 128 and the signal.
int InterruptedStatus(int signal)
{
    return 128 + signal;
}

using StartJob = std::function<bool(FleetWorkflow&, const QString& logDir, QString* error)>;

int RunFleet(const CliCall& call, const FleetDetection& detection, const StartJob& start, const QString& verb)
{
    const QString logDir =
        call.IsSet("log-dir") ? QFileInfo(call.Value("log-dir")).absoluteFilePath() : FleetRun::DefaultLogDir();
    const bool json = call.IsSet("json");
    StatusBoard board(detection.meters, verb, call.Global().quiet, json);
    FleetWorkflow fleet(&board);
    if (json) {
        // Every meter found, and every port named that holds none, first.
        for (const FleetMeter& meter : detection.meters) {
            QJsonObject found = meterJson("meter", meter);
            found[QStringLiteral("version")] = QString::fromLatin1(meter.version.text);
            PrintJsonLine(found);
        }
        for (const FleetPortFailure& missing : detection.missing)
            PrintJsonLine(QJsonObject {
                {QStringLiteral("event"), QStringLiteral("missing")},
                {QStringLiteral("port"), missing.portName},
                {QStringLiteral("device"), missing.devicePath.isEmpty() ? QJsonValue() : QJsonValue(missing.devicePath)},
                {QStringLiteral("model"), QJsonValue()},
                {QStringLiteral("reason"), missing.reason},
            });
    }
    // While the meters work, SIGINT, SIGTERM and SIGHUP stop the fleet
    // (every meter ends its step and is reported) instead of killing it.
    const EndSignalGuard interrupts;
    QString error;
    if (!start(fleet, logDir, &error))
        return call.FileError(error);
    board.Follow([&fleet] { fleet.Stop(); });
    fleet.Wait();
    const QList<FleetResult> results = fleet.Results();
    const FleetTally tally = TallyFleet(results, int(detection.missing.size()));
    if (json)
        PrintJsonLine(QJsonObject {
            {QStringLiteral("event"), QStringLiteral("summary")},
            {QStringLiteral("action"), verb},
            {QStringLiteral("ok"), tally.AllDone() && !EndSignalGuard::Requested()},
            {QStringLiteral("done"), tally.done},
            {QStringLiteral("failed"), tally.failed},
            {QStringLiteral("stopped"), tally.stopped},
            {QStringLiteral("total"), tally.total},
            {QStringLiteral("logs"), QDir::toNativeSeparators(logDir)},
        });
    else
        PrintSummary(detection, results, logDir);
    // Failures go where every failure goes, with each differing field.
    for (const QString& line : FleetFailureLines(detection, results))
        call.Note(line);
    if (EndSignalGuard::Requested()) {
        call.Note(QStringLiteral("interrupted: %1").arg(TallyFleet(results, int(detection.missing.size())).Text()));
        return InterruptedStatus(EndSignalGuard::Received());
    }
    return TallyFleet(results, int(detection.missing.size())).AllDone() ? ExitOk : ExitFailed;
}

// ---- detect -----------------------------------------------------------------

int runDetect(CliCall& call)
{
    CliDemo demo;
    FleetDetection detection;
    int status = ExitOk;
    // Every named port holds a meter, or the detection failed.
    bool found = FindMeters(call, &demo, &detection, &status);
    if (found && !detection.missing.isEmpty()) {
        found = false;
        status = ExitFailed;
    }
    const QList<FleetMeter>& meters = detection.meters;
    if (call.IsSet("json")) {
        QJsonArray list;
        for (const FleetMeter& meter : meters) {
            list.append(QJsonObject {{QStringLiteral("port"), meter.portName},
                                     {QStringLiteral("device"), meter.devicePath},
                                     {QStringLiteral("model"), ModelText(meter)},
                                     {QStringLiteral("version"), QString::fromLatin1(meter.version.text)}});
        }
        CliOut(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)).trimmed());
        return found ? ExitOk : status;
    }
    for (const FleetMeter& meter : meters)
        CliOut(QStringLiteral("%1\t%2\t%3\t%4")
                   .arg(meter.portName, meter.devicePath, ModelText(meter), QString::fromLatin1(meter.version.text)));
    return found ? ExitOk : status;
}

// ---- send -------------------------------------------------------------------

int runSend(CliCall& call, const QString& file)
{
    // As a single send: the access code of the settings, verify and backup on.
    FleetSendOptions options = FleetWorkflow::SendOptionsFor(!call.IsSet("no-verify"), !call.IsSet("no-backup"));
    if (call.IsSet("only")) {
        QString error;
        const std::optional<ProfileBlocks> only = ParseProfileBlocks(call.Value("only"), &error);
        if (!only)
            return call.UsageError(QStringLiteral("--only: ") + error);
        options.only = *only;
    }

    // The file first: a profile that cannot be read stops before any port is touched.
    FileLines read;
    const ProFileResult opened = ReadProFile(file, read);
    if (!opened.ok)
        return call.FileError(opened.error);
    TProfile profile(&read);
    profile.LoadFromList();
    // The same decision as a single send: no profile or damaged lines only
    // with --defaults, a partial file only its blocks.
    const SendPlan plan = FleetWorkflow::PlanSend(CheckDocument(read), QFileInfo(file).fileName(), options.only,
                                                  call.IsSet("defaults"));
    if (!plan.Go()) {
        for (const QString& line : plan.damagedLines)
            call.Note(line);
        return call.FileError(plan.refusal);
    }
    if (!plan.notice.isEmpty())
        call.Note(plan.notice + QStringLiteral(" (--defaults sends the defaults for the rest)"));

    CliDemo demo;
    FleetDetection detection;
    int status = ExitOk;
    if (!FindMeters(call, &demo, &detection, &status))
        return status;
    return RunFleet(call, detection, [&](FleetWorkflow& fleet, const QString& logDir, QString* error) {
        return fleet.StartSend(detection, profile, file, plan, options, logDir, error);
    }, QStringLiteral("send"));
}

// ---- verify -----------------------------------------------------------------

int runVerify(CliCall& call, const QString& file)
{
    // The file first, as for a single verify: it must hold a profile, and
    // damaged lines are refused unless --defaults compares their defaults.
    FileLines read;
    const ProFileResult opened = ReadProFile(file, read);
    if (!opened.ok)
        return call.FileError(opened.error);
    const DocumentCheck check = CheckDocument(read);
    if (!check.HoldsProfile())
        return call.FileError(DocumentCheck::NoProfileText(CliCall::Shown(file)));
    if (check.Damaged() && !call.IsSet("defaults")) {
        for (const QString& line : check.DamagedLineTexts(CliCall::Shown(file)))
            call.Note(line);
        return call.FileError(QStringLiteral("%1 has %2 damaged data line(s); nothing was compared "
                                             "(--defaults compares their defaults)")
                                  .arg(CliCall::Shown(file))
                                  .arg(check.damaged.size()));
    }
    if (const QString notice = check.PartialNotice(CliCall::Shown(file)); !notice.isEmpty())
        call.Note(QStringLiteral("%1 holds only %2; only that is compared").arg(CliCall::Shown(file), BlocksPhrase(check.blocks)));
    TProfile profile(&read);
    profile.LoadFromList();

    CliDemo demo;
    FleetDetection detection;
    int status = ExitOk;
    if (!FindMeters(call, &demo, &detection, &status))
        return status;
    return RunFleet(call, detection, [&](FleetWorkflow& fleet, const QString& logDir, QString* error) {
        return fleet.StartVerify(detection, profile, check.blocks, EquipmentLink::SettingsAccessCode(), logDir, error);
    }, QStringLiteral("verify"));
}

// ---- receive ----------------------------------------------------------------

int runReceive(CliCall& call, const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return call.FileError(QStringLiteral("cannot receive into %1: it is not a folder").arg(CliCall::Shown(folder)));
    if (!info.exists() && !QDir().mkpath(info.absoluteFilePath()))
        return call.FileError(QStringLiteral("cannot create the folder %1").arg(CliCall::Shown(folder)));
    if (!QFileInfo(info.absoluteFilePath()).isWritable())
        return call.FileError(QStringLiteral("cannot receive into %1: the folder is not writable").arg(CliCall::Shown(folder)));

    CliDemo demo;
    FleetDetection detection;
    int status = ExitOk;
    if (!FindMeters(call, &demo, &detection, &status))
        return status;
    const QString folderPath = info.absoluteFilePath();
    return RunFleet(call, detection, [&](FleetWorkflow& fleet, const QString& logDir, QString* error) {
        return fleet.StartReceive(detection, folderPath, EquipmentLink::SettingsAccessCode(), logDir, error);
    }, QStringLiteral("receive"));
}

int runFleet(CliCall& call)
{
    const QString action = call.Argument(0);
    const QString path = call.Argument(1);
    const auto only = [&](const char* name, bool wantsPath, const QStringList& options) {
        if (wantsPath && path.isEmpty()) {
            call.UsageError(QStringLiteral("fleet %1 needs %2").arg(QLatin1String(name), action == QLatin1String("receive") ? QStringLiteral("DIR") : QStringLiteral("FILE")));
            return false;
        }
        if (!wantsPath && !path.isEmpty()) {
            call.UsageError(QStringLiteral("unexpected argument '%1'").arg(CliCall::Shown(path)));
            return false;
        }
        for (const char* option : {"json", "only", "no-verify", "no-backup", "log-dir", "defaults", "expect"}) {
            if (call.IsSet(option) && !options.contains(QLatin1String(option))) {
                call.UsageError(QStringLiteral("--%1 does not apply to fleet %2").arg(QLatin1String(option), QLatin1String(name)));
                return false;
            }
        }
        return true;
    };
    if (action == QLatin1String("detect"))
        return only("detect", false, {QStringLiteral("json")}) ? runDetect(call) : ExitUsage;
    if (action == QLatin1String("send"))
        return only("send", true, {QStringLiteral("json"), QStringLiteral("only"), QStringLiteral("no-verify"), QStringLiteral("no-backup"), QStringLiteral("log-dir"), QStringLiteral("defaults"), QStringLiteral("expect")})
                   ? runSend(call, path)
                   : ExitUsage;
    if (action == QLatin1String("receive"))
        return only("receive", true, {QStringLiteral("json"), QStringLiteral("log-dir"), QStringLiteral("expect")})
                   ? runReceive(call, path)
                   : ExitUsage;
    if (action == QLatin1String("verify"))
        return only("verify", true, {QStringLiteral("json"), QStringLiteral("log-dir"), QStringLiteral("defaults"), QStringLiteral("expect")})
                   ? runVerify(call, path)
                   : ExitUsage;
    const QString meant = ClosestName(action, {QStringLiteral("detect"), QStringLiteral("send"), QStringLiteral("receive"), QStringLiteral("verify")});
    return call.UsageError(QStringLiteral("unknown fleet action '%1'%2")
                               .arg(CliCall::Shown(action),
                                    meant.isEmpty() ? QStringLiteral(" (detect, send, receive or verify)")
                                                    : QStringLiteral("; did you mean '%1'?").arg(meant)));
}

const CliCommandRegistration fleetCommand({
    .name = "fleet",
    .arguments = "ACTION [PATH]",
    .summary = "work every connected meter at once: fleet detect | send FILE | receive DIR | verify FILE",
    .help =
        "Works every meter connected at the same time, one thread per port.\n"
        "\n"
        "  fleet detect          probe every port at once; one line per meter: port, device,\n"
        "                        model, version (TAB-separated; --json for a list)\n"
        "  fleet send FILE       send FILE's profile to every meter found\n"
        "  fleet receive DIR     read every meter's profile into DIR/<COMn>_<model>.pro\n"
        "                        (an existing file is never replaced: -1, -2 are added)\n"
        "  fleet verify FILE     compare every meter with FILE field by field, writing nothing\n"
        "\n"
        "fleet send backs each meter up first and reads back what it wrote, as send\n"
        "does (--no-backup, --no-verify turn that off; --only sends some blocks).\n"
        "Each meter's log goes to fleet-<date>/COMn.log in the current folder (or\n"
        "--log-dir DIR), appended to. While the meters work, one status line per meter\n"
        "is shown on standard error while it is a terminal (not with --quiet); at the\n"
        "end a table gives each meter's port, model, result and seconds. One meter's\n"
        "failure stops no other. With --json, send, receive and verify print JSON Lines\n"
        "instead: one object per event (meter, missing, started, phase, result), each\n"
        "with port, device and model, and a last summary object.\n"
        "\n"
        "--ports COM1,COM4 (names only) limits the fleet to those ports of the table in\n"
        "force; --ports with a map (COM1=/dev/ttyUSB0,...) sets the table as for every\n"
        "command, and KESTRALIN_PORTS applies as everywhere. --demo-fleet N runs against\n"
        "N emulated meters.\n"
        "\n"
        "Every port named with --ports (or mapped by the table in force) must hold a\n"
        "meter: one that does not is a failure row (\"COM2: no answer (no XON within\n"
        "3.4 s)\"). Failures are repeated on standard error, with each field a verify\n"
        "found different. Ctrl+C or SIGTERM stops every meter at its next line; the\n"
        "summary counts them as stopped.\n"
        "\n"
        "Exit status: 0 when every meter succeeded, 1 when any failed, a named port\n"
        "held none, fewer than --expect answered or none was found, 2 for a usage or\n"
        "file error, 130 (SIGINT) or 143 (SIGTERM) when interrupted.",
    .options = {
        {"json", "fleet detect: print a JSON list of {port, device, model, version}; send, receive, "
                 "verify: JSON Lines, one object per event and a summary (see the manual page)."},
        {"log-dir", "Keep the meters' logs in DIR instead of fleet-<date>.", "DIR"},
        {"only", "fleet send: send only these blocks (config, points, messages; comma-separated).", "BLOCKS"},
        {"no-verify", "fleet send: do not read back what was sent."},
        {"no-backup", "fleet send: do not back up the meters before sending."},
        {"expect", "fleet send, receive: N meters must answer; with fewer, nothing is written to any "
                   "and the shortfall is reported (exit status 1).", "N"},
        {"defaults", "fleet send, verify: send (compare) the defaults for damaged lines; send the defaults for whatever FILE lacks (no profile data, damaged "
                     "lines, missing blocks) instead of refusing it or sending only its blocks."},
    },
    .run = runFleet,
});

} // namespace
