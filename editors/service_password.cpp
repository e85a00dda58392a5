// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/service_password.h"

#include "base/settings.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSettings>

#include <iterator>
#include <memory>

namespace {

constexpr const char* Scheme = "pbkdf2-sha256";
constexpr const char* SettingsGroup = Settings::ServicePasswordGroup;

// Built-in defaults (level 1, level 2). Only their salted hashes are kept.
constexpr const char* DefaultLevel1 =
    "pbkdf2-sha256$10000$5c6dc0fdb182e930f06fecd11c86b5b0$"
    "257354c01d5f011f1fd5282f2b5a8b1a9c49f99371e1c732629f7e775e67f99c";
constexpr const char* DefaultLevel2 =
    "pbkdf2-sha256$10000$47efde6bc4b30815cc605eaa88f53451$"
    "3d948c68c78b11b9b315e27ca8494cd8149da8daa7c43f8e094151c5af42f8ec";

QString keyOf(int level)
{
    return QStringLiteral("%1/Level%2").arg(QLatin1String(SettingsGroup)).arg(level);
}

std::unique_ptr<QSettings> openSettings()
{
    return Settings::Open();
}

} // namespace

QByteArray ServicePassword::Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                                         int length)
{
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray index(4, '\0');
        index[0] = char((block >> 24) & 0xFF);
        index[1] = char((block >> 16) & 0xFF);
        index[2] = char((block >> 8) & 0xFF);
        index[3] = char(block & 0xFF);
        mac.reset();
        mac.addData(salt);
        mac.addData(index);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        out += t;
    }
    return out.left(length);
}

bool ServicePassword::ConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray ServicePassword::MakeRecord(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray hash = Pbkdf2Sha256(password.toUtf8(), salt, iterations);
    return QByteArray(Scheme) + '$' + QByteArray::number(iterations) + '$' + salt.toHex() + '$' + hash.toHex();
}

bool ServicePassword::Matches(const QString& typed, const QByteArray& record)
{
    const QList<QByteArray> parts = record.split('$');
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2]);
    const QByteArray expected = QByteArray::fromHex(parts[3]);
    if (salt.isEmpty() || expected.size() != HashBytes)
        return false;
    return ConstantTimeEquals(Pbkdf2Sha256(typed.toUtf8(), salt, iterations), expected);
}

QByteArray ServicePassword::DefaultRecord(int level)
{
    return QByteArray(level == 2 ? DefaultLevel2 : DefaultLevel1);
}

QByteArray ServicePassword::StoredRecord(int level)
{
    const std::unique_ptr<QSettings> settings = openSettings();
    const QVariant v = settings->value(keyOf(level));
    if (!v.isValid())
        return DefaultRecord(level);
    return v.toString().toLatin1();
}

int ServicePassword::CheckPassword(const QString& typed)
{
    // Both records are always worked out, so the time taken does not tell
    // which one matched.
    const bool level1 = Matches(typed, StoredRecord(1));
    const bool level2 = Matches(typed, StoredRecord(2));
    if (level1)
        return 1;
    if (level2)
        return 2;
    return 0;
}

bool ServicePassword::SetPassword(int level, const QString& password)
{
    if (level != 1 && level != 2)
        return false;
    quint32 words[SaltBytes / 4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    const QByteArray salt(reinterpret_cast<const char*>(words), SaltBytes);
    const std::unique_ptr<QSettings> settings = openSettings();
    settings->setValue(keyOf(level), QString::fromLatin1(MakeRecord(password, salt, DefaultIterations)));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

void ServicePassword::ResetPassword(int level)
{
    openSettings()->remove(keyOf(level));
}
