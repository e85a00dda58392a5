// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What `kestralin` was asked to do on its command line.
struct StartOptions {
    bool demo = false;     // --demo: emulated equipment in-process on COM3
    bool monitor = false;  // --monitor: the Monitor command becomes available
    bool help = false;
    bool version = false;
    QString ports;         // --ports MAP (overrides KESTRALIN_PORTS)
    bool portsGiven = false;
    QString file;          // a .pro file to open at start
    int demoFleet = 0;     // --demo-fleet N: N emulated meters in-process as COM1..COMN
};

// The arguments after the program name, with the window system's own options
// already taken out. nullopt and a message naming the fault when they are wrong.
std::optional<StartOptions> ParseStartOptions(const QStringList& args, QString* error);

QString StartUsage();

// Whether a window can be shown: a display server is named, or a Qt platform
// plug-in is chosen (QT_QPA_PLATFORM or -platform among the arguments).
bool DisplayAvailable(const QStringList& args);
QString NoDisplayMessage();
