// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// One entry of a channel file, as the Linux DVB tools describe a transponder.
// Texts are the DVBv5 file's own words ("DVBS2", "PSK/8", "2/3"), whichever
// format the entry came from, so that every reader gives the same values.
struct Transponder {
    enum class Polarization { None, Horizontal, Vertical, Left, Right };

    QString name;                         // the section's name; empty when the file gives none
    QString deliverySystem;               // "DVBS", "DVBS2", "DSS", "DVBT", ...; empty when not given
    std::uint32_t frequency = 0;          // kHz for satellite systems
    Polarization polarization = Polarization::None;
    std::optional<std::uint32_t> symbolRate; // symbols per second
    QString innerFec = QStringLiteral("AUTO");  // "AUTO", "NONE", "1/2", ...
    QString modulation;                   // "QPSK", "PSK/8", "APSK/16", ...; empty when not given
    QString inversion = QStringLiteral("AUTO"); // "AUTO", "ON", "OFF"

    bool operator==(const Transponder&) const = default;

    static QString PolarizationText(Polarization p); // "HORIZONTAL", ..., "" for None
    static QChar PolarizationLetter(Polarization p); // 'H', 'V', 'L', 'R', '?' for None
    static std::optional<Polarization> PolarizationFromText(const QString& text);
};

// What reading a channel file gives: its transponders in the file's order, or
// why it could not be read (naming the file, and the line where one is known).
struct ChannelFileResult {
    bool ok = false;
    QString error;
    QString format;                       // "DVBv5", "channel", "zap"
    QList<Transponder> transponders;
};
