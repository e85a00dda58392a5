// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSettings;

// The program's settings, in one place: each key with its type and its
// default, once. They live in the user's settings of "Kestralin/kestralin"
// (~/.config/Kestralin/kestralin.conf here), which every program of the set
// shares. The file holds the access code, so it is kept readable by its
// owner only (created so, and made so when found otherwise).
class Settings {
public:
    struct Flag {
        const char* key;
        bool fallback;
    };
    struct Text {
        const char* key;
        const char* fallback;
    };
    struct Bytes {
        const char* key;
    };

    // The access code goes out before memory transfers; a setting so that a
    // site with other equipment firmware can change it without a new build.
    static constexpr Text AccessCode {"Equipment/AccessCode", "*58203"};
    // Detection probes every port at once (off by default).
    static constexpr Flag FastDetection {"Equipment/FastDetection", false};
    // Where equipment was found last ("COM3"); fast detection tries it first.
    static constexpr Text LastPort {"Equipment/LastPort", ""};
    // Tools > "Verify after sending" and "Back up the equipment before
    // sending": both protections are on unless the user turned them off.
    static constexpr Flag VerifyAfterSending {"Send/VerifyAfterSending", true};
    static constexpr Flag BackupBeforeSending {"Send/BackupBeforeSending", true};
    // The main window's size and place, as the user left it.
    static constexpr Bytes MainWindowGeometry {"MainWindow/geometry"};
    // The folder each kind of file dialog opened in last.
    static constexpr Text LastProfileFolder {"Folders/LastProfileFolder", ""};
    static constexpr Text LastTraceFolder {"Folders/LastTraceFolder", ""};
    static constexpr Text LastReceiveFolder {"Folders/LastReceiveFolder", ""};
    static constexpr Text LastTextFolder {"Folders/LastTextFolder", ""};
    static constexpr Text LastChannelFolder {"Folders/LastChannelFolder", ""};
    static constexpr const char* FoldersGroup = "Folders";
    // The terminal's own group of switches (read and written as a group,
    // each switch an integer, see TerminalUtility).
    static constexpr const char* TerminalGroup = "Tervix/CTL_TLM/Terminal";
    // The service passwords' records ("<group>/Level1", "<group>/Level2");
    // absent: the built-in record (see ServicePassword).
    static constexpr const char* ServicePasswordGroup = "ServicePassword";

    static bool Value(const Flag& flag);
    static QString Value(const Text& text);
    static QByteArray Value(const Bytes& bytes);
    // true once the value is stored (the file written).
    static bool SetValue(const Flag& flag, bool value);
    static bool SetValue(const Text& text, const QString& value);
    static bool SetValue(const Bytes& bytes, const QByteArray& value);
    static void Remove(const char* key);

    // The store itself, for a group of keys read and written together
    // (status, contains, groups); the only place a QSettings is made.
    static std::unique_ptr<QSettings> Open();
};
