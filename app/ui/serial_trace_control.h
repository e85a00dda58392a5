// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class TMainForm;

// Tools > "Serial trace...": a checkable command that asks for a file and
// traces every byte on the serial lines into it until unchecked, with a
// status bar panel while it runs. A trace that cannot be written is logged
// once and the command unchecks itself; transfers go on.
class SerialTraceControl : public QObject {
    Q_OBJECT

public:
    static constexpr const char* Caption = "Serial tr&ace...";
    static constexpr const char* DefaultFileName = "kestralin-trace.txt";

    SerialTraceControl(TMainForm& form, QMenu& toolsMenu, QStatusBar& statusBar);
    ~SerialTraceControl() override; // a running trace ends with the window

    QAction* Action() const { return m_action; }
    QLabel* StatusPanel() const { return m_panel; }

private:
    void Toggled(bool on);
    void Failed(const QString& why);
    void Show(const QString& path);

    TMainForm& m_form;
    QAction* m_action = nullptr;
    QLabel* m_panel = nullptr;
};
