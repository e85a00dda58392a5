// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin: the desktop program.

#include "app/link_setup.h"
#include "base/standard_streams.h"
#include "app/ui/image_list.h"
#include "app/ui/start_options.h"
#include "app/ui/tmainform.h"
#include "link/port_table.h"
#include "cmdline/command_line.h"
#include "kestralin_version.h"
#include "base/program_info.h"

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

// options: the command line as main read it, before QApplication took the
// window system's options out.
int Run(QApplication& app, const StartOptions* options)
{
    // The port table in force: --ports, else KESTRALIN_PORTS, else the serial
    // devices present; --demo maps only the emulated equipment, as COM3.
    LinkChoice choice;
    choice.demo = options->demo;
    choice.demoFleet = options->demoFleet;
    choice.wirePacing = true; // as fast as a real line, so progress shows
    choice.portsGiven = options->portsGiven;
    choice.ports = options->ports;
    DemoEquipment demo;
    const LinkSetupFailure failed = SetUpLink(choice, &demo);
    switch (failed.stage) {
    case LinkSetupFailure::Stage::None:
        break;
    case LinkSetupFailure::Stage::Emulator:
        ShowStartError(QStringLiteral("Unable to start the emulated equipment: %1").arg(failed.reason));
        return 1;
    case LinkSetupFailure::Stage::EmulatedMeters:
        ShowStartError(QStringLiteral("Unable to start the emulated meters: %1").arg(failed.reason));
        return 1;
    case LinkSetupFailure::Stage::Table: {
        const QString error = options->portsGiven
            ? QStringLiteral("--ports: %1").arg(failed.reason)
            : QStringLiteral("%1: %2").arg(QLatin1String(PortTable::EnvironmentVariable), failed.reason);
        ShowStartError(QStringLiteral("%1\nNo serial port is available until this is corrected.").arg(error));
        PortTable::SetCurrent(*PortTable::Parse(QString(), nullptr));
        break;
    }
    }

    TMainForm form;
    form.AllowMonitor(options->monitor);
    form.show();
    if (!options->file.isEmpty())
        form.OpenFileAtStart(options->file);
    const int code = app.exec();
    demo.Stop();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    ReserveStandardStreams();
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
