// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/serial_trace_control.h"

#include "app/ui/tmainform.h"
#include "link/serial_trace.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QStatusBar>

SerialTraceControl::SerialTraceControl(TMainForm& form, QMenu& toolsMenu, QStatusBar& statusBar)
    : QObject(&form), m_form(form)
{
    m_action = new QAction(QLatin1String(Caption), this);
    m_action->setObjectName(QStringLiteral("ToolsSerialTrace"));
    m_action->setCheckable(true);
    m_action->setToolTip(QStringLiteral("Record every byte on the serial line in a file"));
    toolsMenu.addSeparator();
    toolsMenu.addAction(m_action);
    connect(m_action, &QAction::toggled, this, &SerialTraceControl::Toggled);

    m_panel = new QLabel(QStringLiteral("Trace"), &statusBar);
    m_panel->setObjectName(QStringLiteral("SerialTracePanel"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar.addPermanentWidget(m_panel);
    m_panel->hide();

    // The devices report from whichever thread hit the failure.
    QPointer<SerialTraceControl> self(this);
    SerialTrace::SetFailureHandler([self](const QString& why) {
        QMetaObject::invokeMethod(self.data(), [self, why] {
            if (self)
                self->Failed(why);
        }, Qt::QueuedConnection);
    });
}

SerialTraceControl::~SerialTraceControl()
{
    SerialTrace::SetFailureHandler(nullptr);
    SerialTrace::Stop();
}

void SerialTraceControl::Toggled(bool on)
{
    if (!on) {
        const QString path = SerialTrace::Path();
        SerialTrace::Stop();
        m_panel->hide();
        if (!path.isEmpty())
            m_form.Log(QStringLiteral("Serial trace stopped: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    const QString path = m_form.AskSaveFileName(QStringLiteral("Serial trace"),
                                                QStringLiteral("Trace files (*.txt);;All files (*)"),
                                                QLatin1String(DefaultFileName), QString());
    QString error;
    if (path.isEmpty() || !SerialTrace::Start(path, &error)) {
        const QSignalBlocker quiet(m_action);
        m_action->setChecked(false);
        if (!error.isEmpty())
            m_form.ShowMessage(error, QStringLiteral("Kestralin error"), MessageButtons::Ok, MessageIcon::Stop);
        return;
    }
    Show(path);
    m_form.Log(QStringLiteral("Serial trace started: %1").arg(QDir::toNativeSeparators(path)));
}

void SerialTraceControl::Show(const QString& path)
{
    m_panel->setToolTip(QStringLiteral("A serial trace runs into %1").arg(QDir::toNativeSeparators(path)));
    m_panel->show();
}

void SerialTraceControl::Failed(const QString& why)
{
    m_form.Log(why);
    const QSignalBlocker quiet(m_action);
    m_action->setChecked(false);
    m_panel->hide();
}
