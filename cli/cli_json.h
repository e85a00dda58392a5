// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The --json shapes that several commands share, so that a field, a problem
// or a difference reads the same in every command's output (the schema in
// docs/kestralin-cli.schema.json describes them all).

#include "profile/profile_diff.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class CliFrontEnd;

// One JSON document on standard output, indented.
void PrintJson(const QJsonObject& object);
void PrintJson(const QJsonArray& array);
// One line of JSON Lines: the object on one line.
void PrintJsonLine(const QJsonObject& object);
// Whether this run printed JSON on standard output already.
bool JsonPrinted();

// A field's identifier as `show --json` names it: "OscLowLNB" in the
// configuration, "points[3].Freq" (point 4: the index into show's points),
// "messages[12].Text".
QString DifferenceKey(const ProfileDifference& d);

// {block, record, key, label, a, b, a_text, b_text}: a and b are the stored
// values (numbers in the profile's units, texts as Latin-1 characters), the
// *_text ones as the editors show them.
QJsonObject DifferenceJson(const ProfileDifference& d);
QJsonArray DifferencesJson(const QList<ProfileDifference>& differences);

// {port, line, reason}: what went wrong and where; port and line are null
// where they do not apply.
QJsonObject ProblemJson(const QString& port, int line, const QString& reason);

// The problems that the scan and the transfers reported ("COM3
// (/dev/ttyUSB0): not available: the device is busy", a refused line), one
// entry each; withSilent: each port that opened but did not answer as well.
QJsonArray LinkProblemsJson(const CliFrontEnd& ui, bool withSilent = false);

// The reason without the "COM3 (/dev/ttyUSB0): " that names the port.
QString ReasonWithoutPort(const QString& reason);
