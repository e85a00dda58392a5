// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/detected_model_source.h"
#include "profile/file_lines.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The equipment's configuration record (22 bytes in the equipment memory).
struct ConfigRecord {
    std::uint8_t PointIndex = 0;
    std::uint8_t LastIndex = 0;
    std::uint8_t VLNB = 0;
    std::uint8_t R22kHz = 0;
    std::uint16_t MinDetLev = 0;
    std::uint16_t SNRHiQ = 0;
    std::uint8_t LNBtask = 0;
    std::uint8_t Sound = 0;
    std::uint16_t OscLowLNB = 0;
    std::uint16_t OscHighLNB = 0;
    std::uint8_t FreqOption = 0;
    std::uint8_t Units = 0;
    std::uint8_t Reserved = 0;
    std::uint8_t ContrastLCD = 0;
    std::uint8_t ShowBER = 0;
    std::uint8_t SatBand = 0;
    std::uint16_t OscBandCLNB = 0;

    bool operator==(const ConfigRecord&) const = default;
};

// One detection point (20 bytes in the equipment memory). Name holds exactly
// eight characters; the terminator of the equipment's own layout is implied.
struct DetPoint {
    std::uint32_t Freq = 0;      // first IF, kHz
    std::uint8_t VLNB = 0;
    std::uint8_t R22kHz = 0;
    std::uint16_t SymRate = 0;   // kS/s
    std::uint8_t CodeRate = 0;
    std::uint8_t SpecInv = 0;
    QByteArray Name;             // 8 bytes
    std::uint8_t DVB = 0;
    std::uint8_t Const = 0;

    bool operator==(const DetPoint&) const = default;
};

// One LCD text message.
struct TextMessage {
    QByteArray Text;             // at most MaxLen bytes
    std::uint32_t MaxLen = 0;
    std::uint32_t RequiredLevel = 0;

    bool operator==(const TextMessage&) const = default;
};

// True when a load of these lines fills at least one block: a configuration,
// point or message line that decodes. A file with none at all (empty, random
// bytes, only comments, or a "send" without a command first) loads as the
// default profile and holds no profile data. The rule is the one of
// TProfile::LastLoad().HeldNoProfileData() (what File Open and send consult
// after their load), applied to lines that are not loaded anywhere yet; the
// block flags cannot tell, a load keeps those of what was loaded before.
bool HoldsProfileData(const FileLines& lines);

inline constexpr int PointCount = 16;
inline constexpr int MessageCount = 52;
inline constexpr std::uint16_t ConfigAddress = 0x1F00;
inline constexpr std::uint16_t PointsAddress = 0x0800;
inline constexpr int PointSize = 20;
inline constexpr std::uint16_t MessagesAddress = 0x000D;

// The PC-side image of the equipment's set-up: configuration, detection
// points and text messages, with the block flags and the editors' backups.
//
// - The records hold their defaults from construction on (the flags stay
//   false), so nothing can read garbage before the first New, Open or Receive.
// - The decoders (ApplyMemoryImage) work on a copy and store it only when
//   every check passed: a block that fails a check leaves the profile and its
//   flag exactly as they were.
// - Comments written after data lines (point names, message texts) and the
//   file name in the header have CR and LF replaced by "?" and end at a zero
//   byte: a text received from the equipment can hold any byte, and a line
//   end there would split the line and could let the rest read as a "send"
//   that stops the next load. The hexadecimal data always carry the exact
//   bytes. ParseLine treats a zero byte like the LF that ends the line.
class TProfile {
public:
    // lines: the main window's file-lines list (not owned).
    // models: where the detected model code comes from; nullptr reads as 15.
    explicit TProfile(FileLines* lines, const DetectedModelSource* models = nullptr);

    // Whole-profile operations.
    void SetDefaults();
    bool LoadFromList();
    void WriteToList(FileLines& list, const QString& fileName);
    bool ParseLine(const QByteArray& line);
    void ApplyMemoryImage(std::uint16_t address, const QByteArray& hex);
    void SetModelMessage();

    bool HasMessages() const { return m_hasMessages; }
    bool HasConfig() const { return m_hasConfig; }
    bool HasPoints() const { return m_hasPoints; }

    // What the last LoadFromList found in the lines. The three block flags
    // above stay set from earlier loads; this says what this one decoded.
    struct LoadReport {
        bool config = false;    // a configuration line was decoded
        bool points = false;    // a detection point line
        bool messages = false;  // a text message line
        int stoppedAtLine = 0;  // 1-based line that ended the load early ("send" without a command), 0: none
        // The lines held no configuration, point or message at all: the
        // profile is the defaults only (an unrelated or binary file).
        bool HeldNoProfileData() const { return !config && !points && !messages; }
    };
    const LoadReport& LastLoad() const { return m_lastLoad; }

    FileLines* Lines() const { return m_lines; }
    void SetModelSource(const DetectedModelSource* models) { m_models = models; }

    // Encoders: one complete .pro data line each ("send *E2P...").
    QByteArray EncodeConfigLine() const;
    QByteArray EncodePointLine(int k) const;
    QByteArray EncodeMessageLine(int i) const;

    // Whole records, for comparisons and tests.
    const ConfigRecord& Config() const { return m_config; }
    const DetPoint& Point(int k) const { return m_points[k]; }
    const TextMessage& Message(int i) const { return m_messages[i]; }

    // Configuration accessors. Sound and Units store 0 and 2 as given and
    // anything else as 1.
    std::uint8_t GetPointIndex() const { return m_config.PointIndex; }
    void SetPointIndex(std::uint8_t v) { m_config.PointIndex = v; }
    std::uint8_t GetLastIndex() const { return m_config.LastIndex; }
    void SetLastIndex(std::uint8_t v) { m_config.LastIndex = v; }
    std::uint8_t GetVLNB() const { return m_config.VLNB; }
    void SetVLNB(std::uint8_t v) { m_config.VLNB = v; }
    std::uint8_t GetR22kHz() const { return m_config.R22kHz; }
    void SetR22kHz(std::uint8_t v) { m_config.R22kHz = v; }
    std::uint16_t GetMinDetLev() const { return m_config.MinDetLev; }
    void SetMinDetLev(std::uint16_t v) { m_config.MinDetLev = v; }
    std::uint16_t GetSNRHiQ() const { return m_config.SNRHiQ; }
    void SetSNRHiQ(std::uint16_t v) { m_config.SNRHiQ = v; }
    std::uint8_t GetLNBtask() const { return m_config.LNBtask; }
    void SetLNBtask(std::uint8_t v) { m_config.LNBtask = v; }
    std::uint8_t GetSound() const { return m_config.Sound; }
    void SetSound(std::uint8_t v);
    std::uint16_t GetOscLowLNB() const { return m_config.OscLowLNB; }
    void SetOscLowLNB(std::uint16_t v) { m_config.OscLowLNB = v; }
    std::uint16_t GetOscHighLNB() const { return m_config.OscHighLNB; }
    void SetOscHighLNB(std::uint16_t v) { m_config.OscHighLNB = v; }
    std::uint8_t GetFreqOption() const { return m_config.FreqOption; }
    void SetFreqOption(std::uint8_t v) { m_config.FreqOption = v; }
    std::uint8_t GetUnits() const { return m_config.Units; }
    void SetUnits(std::uint8_t v);
    std::uint8_t GetContrastLCD() const { return m_config.ContrastLCD; }
    void SetContrastLCD(std::uint8_t v) { m_config.ContrastLCD = v; }
    std::uint8_t GetShowBER() const { return m_config.ShowBER; }
    void SetShowBER(std::uint8_t v) { m_config.ShowBER = v; }
    std::uint8_t GetSatBand() const { return m_config.SatBand; }
    void SetSatBand(std::uint8_t v) { m_config.SatBand = v; }
    std::uint16_t GetOscBandCLNB() const { return m_config.OscBandCLNB; }
    void SetOscBandCLNB(std::uint16_t v) { m_config.OscBandCLNB = v; }

    // Detection point accessors, point index 0..15 first.
    std::uint32_t GetPointFreq(int k) const { return m_points[k].Freq; }
    void SetPointFreq(int k, std::uint32_t v) { m_points[k].Freq = v; }
    std::uint8_t GetPointVLNB(int k) const { return m_points[k].VLNB; }
    void SetPointVLNB(int k, std::uint8_t v) { m_points[k].VLNB = v; }
    std::uint8_t GetPointR22kHz(int k) const { return m_points[k].R22kHz; }
    void SetPointR22kHz(int k, std::uint8_t v) { m_points[k].R22kHz = v; }
    std::uint16_t GetPointSymRate(int k) const { return m_points[k].SymRate; }
    void SetPointSymRate(int k, std::uint16_t v) { m_points[k].SymRate = v; }
    std::uint8_t GetPointCodeRate(int k) const { return m_points[k].CodeRate; }
    void SetPointCodeRate(int k, std::uint8_t v) { m_points[k].CodeRate = v; }
    std::uint8_t GetPointSpecInv(int k) const { return m_points[k].SpecInv; }
    void SetPointSpecInv(int k, std::uint8_t v) { m_points[k].SpecInv = v; }
    QByteArray GetPointName(int k) const { return m_points[k].Name; }
    void SetPointName(int k, const QByteArray& name); // cut to 8, padded with blanks
    std::uint8_t GetPointDVB(int k) const { return m_points[k].DVB; }
    void SetPointDVB(int k, std::uint8_t v) { m_points[k].DVB = v; }
    std::uint8_t GetPointConst(int k) const { return m_points[k].Const; }
    void SetPointConst(int k, std::uint8_t v) { m_points[k].Const = v; }

    // Message accessors, message index 0..51 first.
    QByteArray GetMessageText(int i) const { return m_messages[i].Text; }
    void SetMessageText(int i, const QByteArray& text); // cut to MaxLen
    std::uint32_t GetMessageMaxLen(int i) const { return m_messages[i].MaxLen; }
    std::uint32_t GetMessageRequiredLevel(int i) const { return m_messages[i].RequiredLevel; }
    bool CanEditMessage(int i, int level) const;

    // Editors' undo copies.
    void BackupConfig();
    void RestoreConfig();
    void BackupPoints();
    void RestorePoints();
    void BackupMessages();
    void RestoreMessages();

private:
    LoadReport m_lastLoad;
    void SetMessageDefaults();
    void SetConfigDefaults();
    void SetPointDefaults();
    int DetectedModel() const;

    FileLines* m_lines;
    const DetectedModelSource* m_models;
    bool m_hasMessages = false;
    bool m_hasConfig = false;
    bool m_hasPoints = false;
    ConfigRecord m_config;
    std::array<DetPoint, PointCount> m_points;
    std::array<TextMessage, MessageCount> m_messages;
    ConfigRecord m_configBackup;
    std::array<DetPoint, PointCount> m_pointsBackup;
    std::array<QByteArray, MessageCount> m_messagesBackup;
};
