// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileIconProvider>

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
