#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// Options every command takes, read by main before dispatch.
struct CliOptions {
    bool demo = false;         // --demo: emulated equipment in-process on COM3
    QString ports;             // --ports MAP (overrides KESTRALIN_PORTS)
    bool portsGiven = false;
};

// One kestralin-cli command. Each cmd_*.cpp registers its commands with a
// static CliCommandRegistration; main dispatches by name.
struct CliCommand {
    const char* name;
    const char* usage;         // arguments, for --help
    const char* summary;
    int (*run)(const CliOptions& options, const QStringList& args);
};

class CliCommandRegistration {
public:
    explicit CliCommandRegistration(const CliCommand& command);
};

const CliCommand* FindCliCommand(const QString& name);
QList<CliCommand> CliCommands();

// Standard output and error as the tool writes them (UTF-8, flushed per line).
void CliOut(const QString& line);
void CliErr(const QString& line);

// Exit codes.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;
