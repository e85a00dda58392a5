// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The service passwords that unlock the protected text messages. They live
// in the settings (group "ServicePassword", keys "Level1" and "Level2") as
// salted PBKDF2-HMAC-SHA256 records "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>";
// without a setting the built-in default records apply. The clear text is
// never stored, shown or logged, and a typed text is compared with both
// records in constant time.
class ServicePassword {
public:
    // New records: the iteration count recommended today for PBKDF2-HMAC-SHA256.
    // Each record names its own count, so older ones (the built-in defaults
    // at 10,000) still verify; a password set again gets the new count.
    static constexpr int DefaultIterations = 600000;
    static constexpr int SaltBytes = 16;
    static constexpr int HashBytes = 32;
    static constexpr int MaxIterations = 1000000;

    // The access level a typed text gives: 1 for the level-1 password,
    // otherwise 2 for the level-2 password, otherwise 0. Case-sensitive,
    // whole text.
    static int CheckPassword(const QString& typed);

    // Stores a new password for level 1 or 2 under a fresh random salt.
    static bool SetPassword(int level, const QString& password);
    // Forgets a stored password: the built-in default applies again.
    static void ResetPassword(int level);

    // A record for password, salt and iterations (used to make the defaults).
    static QByteArray MakeRecord(const QString& password, const QByteArray& salt, int iterations);
    // Whether the typed text matches the record; a malformed record matches nothing.
    static bool Matches(const QString& typed, const QByteArray& record);

    static QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                                   int length = HashBytes);
    static bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

    static QByteArray DefaultRecord(int level);
    static QByteArray StoredRecord(int level);
};
