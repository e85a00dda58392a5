// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_name.h"

#include "base/shown_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

namespace {

constexpr char16_t RawByteBase = 0xDC00; // U+DC80..U+DCFF carry the bytes 0x80..0xFF

bool isRawByte(char16_t u)
{
    return u >= RawByteBase + 0x80 && u <= RawByteBase + 0xFF;
}

bool pairAt(const QString& s, qsizetype i)
{
    return QChar::isHighSurrogate(s[i].unicode()) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode());
}

// The length of the well-formed UTF-8 sequence at data[i]; 0 when there is none.
int sequenceLength(const unsigned char* data, qsizetype size, qsizetype i, char32_t* code)
{
    const unsigned char b = data[i];
    if (b < 0x80) {
        *code = b;
        return 1;
    }
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, c = b & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((data[i + k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (data[i + k] & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}

// A name's bytes: the system's own encoding on POSIX (UTF-8 here); on
// Windows, whose names are UTF-16, always UTF-8 and never the ANSI code page,
// which cannot hold most names.
QByteArray encoded(const QString& name)
{
#if defined(Q_OS_WIN)
    return name.toUtf8();
#else
    return QFile::encodeName(name);
#endif
}

} // namespace

QString FileNameFromBytes(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t code = 0;
        const int length = sequenceLength(data, size, i, &code);
        if (length == 0) {
            text += QChar(char16_t(RawByteBase + data[i]));
            ++i;
        } else {
            text += QString::fromUcs4(&code, 1);
            i += length;
        }
    }
    return text;
}

QByteArray FileNameBytes(const QString& name)
{
    if (!HasRawBytes(name))
        return encoded(name);
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (pairAt(name, i)) {
            ++i;
        } else if (isRawByte(name[i].unicode())) {
            bytes += encoded(name.mid(runStart, i - runStart));
            bytes += char(name[i].unicode() - RawByteBase);
            runStart = i + 1;
        }
    }
    bytes += encoded(name.mid(runStart));
    return bytes;
}

bool HasRawBytes(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (pairAt(name, i))
            ++i;
        else if (isRawByte(name[i].unicode()))
            return true;
    }
    return false;
}

QString ShownFileName(const QString& name)
{
    return ShownText(name);
}

QString AbsoluteFileName(const QString& name)
{
    if (!HasRawBytes(name) || QDir::isAbsolutePath(name)) {
        if (!HasRawBytes(name))
            return QFileInfo(name).absoluteFilePath();
        return QDir::cleanPath(name);
    }
    QString folder = QDir::currentPath();
#if defined(Q_OS_LINUX)
    QByteArray buffer(4096, Qt::Uninitialized);
    if (::getcwd(buffer.data(), size_t(buffer.size())))
        folder = FileNameFromBytes(QByteArray(buffer.constData()));
#endif
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

bool CreateFileNamed(const QString& name, QString* error)
{
#if defined(Q_OS_LINUX)
    const int fd = ::open(FileNameBytes(name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
#else
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    return true;
#endif
}

FileNameAccess::FileNameAccess(const QString& name)
{
    if (!HasRawBytes(name)) {
        m_path = name;
        return;
    }
#if defined(Q_OS_LINUX)
    QByteArray bytes = FileNameBytes(name);
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : bytes.left(slash);
    const QByteArray leaf = slash < 0 ? bytes : bytes.mid(slash + 1);
    m_folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_folderPath = QStringLiteral("/proc/self/fd/%1").arg(m_folderFd);
    const QString leafText = FileNameFromBytes(leaf);
    if (!HasRawBytes(leafText)) {
        m_path = m_folderPath + QLatin1Char('/') + leafText;
        return;
    }
    m_leafBytes = leaf;
    m_fileFd = ::openat(m_folderFd, leaf.constData(), O_PATH | O_CLOEXEC);
    if (m_fileFd >= 0)
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fileFd);
#else
    // Elsewhere the names come as UTF-16 from the system, or Qt's encoding is the only way in.
    m_path = name;
#endif
}

FileNameAccess::~FileNameAccess()
{
#if defined(Q_OS_LINUX)
    if (m_fileFd >= 0)
        ::close(m_fileFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
#endif
}

bool FileNameAccess::RenameInto(const QString& leaf, QString* error) const
{
#if defined(Q_OS_LINUX)
    if (m_folderFd >= 0 && ::renameat(m_folderFd, FileNameBytes(leaf).constData(), m_folderFd, m_leafBytes.constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
#else
    (void)leaf;
    *error = QStringLiteral("not supported");
#endif
    return false;
}

QString PortLogFileName(const QString& portName)
{
#if defined(Q_OS_WIN)
    return portName + QLatin1String(" meter.log");
#else
    return portName + QLatin1String(".log");
#endif
}
