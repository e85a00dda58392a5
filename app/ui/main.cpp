// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin: the desktop program.

#include "app/ui/image_list.h"
#include "app/ui/start_options.h"
#include "app/ui/tmainform.h"
#include "link/port_table.h"
#include "cmdline/command_line.h"
#include "kestralin_version.h"
#include "base/program_info.h"
#include "sim/emulator_fleet.h"
#include "sim/equipment_emulator.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

void PrintLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void ShowStartError(const QString& text)
{
    PrintLine(stderr, QStringLiteral("kestralin: %1").arg(text));
    QMessageBox::critical(nullptr, QStringLiteral("Kestralin error"), text);
}

// The port table in force: --ports, else KESTRALIN_PORTS, else the serial
// devices present; --demo maps only the emulated equipment, as COM3.
PortTable ChoosePorts(const StartOptions& options, EquipmentEmulator* demo, EmulatorFleet* demoFleet)
{
    QString error;
    if (demoFleet) {
        if (auto table = PortTable::Parse(demoFleet->PortSpec(), &error))
            return *table;
    } else if (demo) {
        if (auto table = PortTable::Parse(QStringLiteral("COM3=") + demo->DevicePath(), &error))
            return *table;
    } else if (options.portsGiven) {
        if (auto table = PortTable::Parse(options.ports, &error))
            return *table;
        error = QStringLiteral("--ports: %1").arg(error);
    } else if (auto table = PortTable::FromEnvironment(&error)) {
        return *table;
    } else {
        error = QStringLiteral("%1: %2").arg(QLatin1String(PortTable::EnvironmentVariable), error);
    }
    ShowStartError(QStringLiteral("%1\nNo serial port is available until this is corrected.").arg(error));
    return *PortTable::Parse(QString(), nullptr);
}

// options: the command line as main read it, before QApplication took the
// window system's options out.
int Run(QApplication& app, const StartOptions* options)
{
    QString error;

    std::unique_ptr<EquipmentEmulator> demo;
    if (options->demo) {
        EmulatorOptions emulated;
        emulated.modelName = "KESTRALIN";
        emulated.versionText = "3.40";
        emulated.faults.wirePacing = true; // as fast as a real line, so progress shows
        demo = std::make_unique<EquipmentEmulator>(emulated);
        if (!demo->Start(&error)) {
            ShowStartError(QStringLiteral("Unable to start the emulated equipment: %1").arg(error));
            return 1;
        }
    }
    std::unique_ptr<EmulatorFleet> demoFleet;
    if (options->demoFleet > 0) {
        EmulatorOptions emulated;
        emulated.modelName = "KESTRALIN";
        emulated.versionText = "3.40";
        emulated.faults.wirePacing = true;
        demoFleet = std::make_unique<EmulatorFleet>();
        if (!demoFleet->Start(QList<EmulatorOptions>(options->demoFleet, emulated), &error)) {
            ShowStartError(QStringLiteral("Unable to start the emulated meters: %1").arg(error));
            return 1;
        }
    }
    PortTable::SetCurrent(ChoosePorts(*options, demo.get(), demoFleet.get()));

    TMainForm form;
    form.AllowMonitor(options->monitor);
    form.show();
    if (!options->file.isEmpty())
        form.OpenFileAtStart(options->file);
    const int code = app.exec();
    if (demo)
        demo->Stop();
    if (demoFleet)
        demoFleet->Stop();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    // As bytes: a FILE.pro whose name is not UTF-8 is opened as it is named.
    const QStringList raw = ArgumentsFromBytes(argc, argv).mid(1);
    // Answered without a window: --help, --version and a wrong command line.
    QString error;
    const std::optional<StartOptions> early = ParseStartOptions(raw, &error);
    if (!early) {
        PrintLine(stderr, QStringLiteral("kestralin: %1").arg(error));
        return ExitUsage;
    }
    if (early->help) {
        PrintLine(stdout, StartUsage());
        return ExitOk;
    }
    if (early->version) {
        PrintLine(stdout, VersionLine(QStringLiteral("kestralin")));
        return ExitOk;
    }
    if (!DisplayAvailable(raw)) {
        PrintLine(stderr, NoDisplayMessage());
        return ExitFailed;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestralin"));
    QApplication::setOrganizationName(QStringLiteral("Kestralin"));
    QApplication::setApplicationVersion(QLatin1String(KESTRALIN_VERSION));
    QApplication::setWindowIcon(ApplicationIcon());
    QApplication::setDesktopFileName(QStringLiteral("org.kestralin.Kestralin"));
    try {
        return Run(app, &*early);
    } catch (const std::exception& e) {
        ShowStartError(QStringLiteral("Unexpected failure: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        ShowStartError(QStringLiteral("Unexpected failure"));
    }
    return 1;
}
