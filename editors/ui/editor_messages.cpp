// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ui/editor_messages.h"

#include "editors/cfg_editor_logic.h"

#include <QMessageBox>

void EditorMessages::ConversionError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ErrorCaption), message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ConversionErrorBox"));
    box.exec();
}

void EditorMessages::CBandNotice()
{
    QMessageBox box(QMessageBox::Warning, CfgEditorLogic::CBandNoticeCaption(), CfgEditorLogic::CBandNoticeText(),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("CBandNoticeBox"));
    box.exec();
}
