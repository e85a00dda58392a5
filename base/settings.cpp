// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The settings file is readable by its owner only: made so before the
// first value goes in (the store keeps a file's permissions when it
// rewrites it), and mended when found readable by others.
void keepPrivate(const QString& fileName)
{
#if defined(Q_OS_UNIX)
    if (fileName.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
            ::chmod(name.constData(), st.st_mode & 0700);
        return;
    }
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
#else
    (void)fileName;
#endif
}

bool stored(QSettings& settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

std::unique_ptr<QSettings> Settings::Open()
{
    // KESTRALIN_SETTINGS_FILE names a settings file of its own (a portable
    // copy on a stick, a test that must not share the user's registry key);
    // else the system's usual place: ~/.config on Linux, the registry on Windows.
    const QString file = qEnvironmentVariable("KESTRALIN_SETTINGS_FILE");
    auto settings = file.isEmpty()
        ? std::make_unique<QSettings>(QStringLiteral("Kestralin"), QStringLiteral("kestralin"))
        : std::make_unique<QSettings>(file, QSettings::IniFormat);
    keepPrivate(settings->fileName());
    return settings;
}

bool Settings::Value(const Flag& flag)
{
    return Open()->value(QLatin1String(flag.key), flag.fallback).toBool();
}

QString Settings::Value(const Text& text)
{
    return Open()->value(QLatin1String(text.key), QLatin1String(text.fallback)).toString();
}

QByteArray Settings::Value(const Bytes& bytes)
{
    return Open()->value(QLatin1String(bytes.key)).toByteArray();
}

bool Settings::SetValue(const Flag& flag, bool value)
{
    const std::unique_ptr<QSettings> settings = Open();
    settings->setValue(QLatin1String(flag.key), value);
    return stored(*settings);
}

bool Settings::SetValue(const Text& text, const QString& value)
{
    const std::unique_ptr<QSettings> settings = Open();
    settings->setValue(QLatin1String(text.key), value);
    return stored(*settings);
}

bool Settings::SetValue(const Bytes& bytes, const QByteArray& value)
{
    const std::unique_ptr<QSettings> settings = Open();
    settings->setValue(QLatin1String(bytes.key), value);
    return stored(*settings);
}

void Settings::Remove(const char* key)
{
    Open()->remove(QLatin1String(key));
}
