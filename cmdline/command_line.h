// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What kestralin, kestralin-cli and kestralin-sim share on their command
// lines: one version line, one parser set-up, one exit-code rule, arguments
// taken as the bytes the shell passed.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdio>

// Exit status of every program and command.
inline constexpr int ExitOk = 0;     // done
inline constexpr int ExitFailed = 1; // the equipment or the work failed
inline constexpr int ExitUsage = 2;  // a usage error, or a file that cannot be read or written

// "kestralin-cli 4.0.0 (KESTRALIN v4.00 - b000)": the build's version and the
// program's own version text, as --version prints it.
QString VersionLine(const QString& program);

// The arguments of main, the program name first. A file name is a string of
// bytes, not always UTF-8: bytes that do not form UTF-8 come through as the
// code units U+DC80..U+DCFF (one per byte, see base/file_name.h), so that
// ArgumentBytes gives back exactly what was passed, and the file functions of
// profile/ (ReadProFile, WriteProFile, FileNameAccess) reach that very file.
QStringList ArgumentsFromBytes(int argc, char** argv);
QByteArray ArgumentBytes(const QString& argument);
// The argument as a message shows it: bytes that are not UTF-8 and control
// characters as \xHH.
QString ShownArgument(const QString& argument);

// The shared set-up: the description, -h/--help and --version. Options are
// long (--name, --name=value or --name value); -x is a short one.
// Options after the first positional argument are still options unless
// commandFirst: then everything after it belongs to the command.
void PrepareParser(QCommandLineParser& parser, const QString& description, bool commandFirst = false);
bool HelpAsked(const QCommandLineParser& parser);
bool VersionAsked(const QCommandLineParser& parser);

// What a failed QCommandLineParser::parse says, in this project's words:
// "unknown option '--yaml'", "missing value after '--ticks'".
QString ParseErrorText(const QCommandLineParser& parser);

// The candidate a mistyped word most likely meant ("snd" -> "send",
// "recieve" -> "receive", "jsn" -> "json"): the only one it begins, else the
// nearest by letters changed, added, dropped or swapped, when that is near
// enough to be a typo; empty when none is.
QString ClosestName(const QString& word, const QStringList& candidates);

// The parser's option list under our own usage line and description.
QString HelpText(const QCommandLineParser& parser, const QString& usage, const QString& description);

// One line to standard output or standard error, UTF-8, flushed at once (the
// log interleaves with a child's output and a reader that stops early).
void PrintOut(const QString& line);
void PrintErr(const QString& line);
// Bytes to stdout or stderr, flushed; a failure is kept for FinishOutput.
bool WriteStream(std::FILE* stream, const QByteArray& bytes);
// At the end of a run: the exit status, or 1 (for a status 0) when a write
// to standard output or standard error failed (a full disk, a closed
// descriptor), as coreutils do, with the reason on standard error unless
// that failed too ("kestralin-cli: write error: No space left on device").
// A reader that left (a broken pipe: `| head`) is no failure.
int FinishOutput(const QString& program, int status);
