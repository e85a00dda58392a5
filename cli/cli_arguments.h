#pragma once

#include <QString>
#include <QStringList>

// The arguments of a command that takes files: --help (-h), --json where the
// command has it, "--" ending the options; "-" is a file name.
struct CliArguments {
    QStringList files;
    bool help = false;
    bool json = false;
    QString error; // a usage error when not empty
};

// fileCount: how many FILE arguments the command takes, exactly.
CliArguments ParseCliArguments(const QStringList& args, int fileCount, bool allowJson = false);
