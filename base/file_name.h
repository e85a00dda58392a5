// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// File names as the system stores them: strings of bytes. Qt's file classes
// take a QString and encode it as UTF-8, so a name whose bytes are not UTF-8
// (made on a Latin-1 system, copied from an old memory card) cannot reach
// them as it is. Such a name travels in a QString with every byte that is not
// part of a UTF-8 character as one code unit U+DC80..U+DCFF; FileNameBytes
// gives back exactly the bytes it came from. A UTF-8 name is plain text.
QString FileNameFromBytes(const QByteArray& bytes);
QByteArray FileNameBytes(const QString& name);
// Whether name holds bytes that are not UTF-8.
bool HasRawBytes(const QString& name);
// name as a message or a terminal shows it: bytes that are not UTF-8 and
// control characters as \xHH.
QString ShownFileName(const QString& name);

// name as an absolute path (the current folder before a relative one), made
// without Qt's file-name encoding so that no byte is lost.
QString AbsoluteFileName(const QString& name);

// The file a port's own output goes to, "COM1.log"; on Windows, where COM1 to
// COM9 (and CON, NUL, ...) name devices whatever their extension, "COM1 meter.log".
QString PortLogFileName(const QString& portName);

// Makes an empty file called name when there is none (its bytes exactly, also
// when they are not UTF-8), so that FileNameAccess then reaches it. false and
// the reason when it cannot be made.
bool CreateFileNamed(const QString& name, QString* error);

// A path through which Qt's file classes reach the file called name, for as
// long as this object lives. For a UTF-8 name that is the name itself.
// Otherwise (Linux) the part that is not UTF-8 is opened by its bytes and
// reached through /proc/self/fd: the folder when only the folder's name is
// not UTF-8, else the file itself (when it exists; a file to be created gets
// its name from RenameInto).
class FileNameAccess {
public:
    explicit FileNameAccess(const QString& name);
    ~FileNameAccess();
    FileNameAccess(const FileNameAccess&) = delete;
    FileNameAccess& operator=(const FileNameAccess&) = delete;

    // The path for QFileInfo, QFile and QSaveFile. Empty when the folder
    // cannot be opened (error() says why) or when the file does not exist and
    // its own name is not UTF-8: see NeedsRename.
    QString Path() const { return m_path; }
    QString Error() const { return m_error; }
    // The last part of the name is not UTF-8: a new file is written under a
    // UTF-8 name in FolderPath() and renamed into place with RenameInto.
    bool NeedsRename() const { return m_folderFd >= 0 && !m_leafBytes.isEmpty(); }
    QString FolderPath() const { return m_folderPath; }
    // Renames the file called leaf in FolderPath() to the name's own last part,
    // replacing what is there. false and the reason when that fails.
    bool RenameInto(const QString& leaf, QString* error) const;

private:
    QString m_path;
    QString m_error;
    QString m_folderPath;
    QByteArray m_leafBytes; // the last part as bytes, when it is not UTF-8
    int m_folderFd = -1;
    int m_fileFd = -1;
};
