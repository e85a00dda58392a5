// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileIconProvider>
#include <QString>

class QFileDialog;

// Icons and type names of files from their names only. The file dialog's
// model asks them for every name it lists, also on the window's thread while
// the user types a folder; Qt's own provider reads a file's first bytes to
// find its type, and a file such as /proc/kmsg then holds the window until
// the kernel writes to it.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// What every file dialog of the program gets before it shows a folder: the
// provider above, and no custom folder icons (which read files inside them).
void SetUpFileDialog(QFileDialog& dialog);

// The kinds of file a dialog asks for; each remembers the folder last used.
enum class FileKind {
    Profile,  // .pro files: File Open, Save As, Compare with file
    Trace,    // Tools > Serial trace
    Received, // the folder the fleet receives profiles into
    Text,     // the text editor's files
    Channel,  // channel files (transponder tables): Import transponders, Export points
};

// The folder a dialog of this kind starts in: the open document's folder
// when there is one, else the folder last used for this kind, else the
// current folder. documentPath: the open document's file (empty: none).
QString StartFolder(FileKind kind, const QString& documentPath = QString());
// A dialog of this kind was answered with path (a file, or for Received a
// folder): its folder is where the next one starts.
void RememberFolder(FileKind kind, const QString& path);
