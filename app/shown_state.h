// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frontend.h"

#include <QString>

#include <array>

// What the workbench last told its front end about the window: the text of
// each status panel and the enabled state of each command. The front end is
// told of every change; the workbench's parts read the state back from here.
class ShownState {
public:
    // The enabled state of each command when the window is created.
    static bool StartEnabled(Command command);

    explicit ShownState(FrontEnd& ui);

    void SetEnabled(Command command, bool enabled);
    bool Enabled(Command command) const { return m_enabled[std::size_t(command)]; }
    // Every command as at start.
    void EnableAsAtStart();

    void SetPanel(StatusPanel panel, const QString& text);
    QString Panel(StatusPanel panel) const { return m_panels[int(panel)]; }

private:
    FrontEnd& m_ui;
    std::array<bool, CommandCount> m_enabled {};
    QString m_panels[StatusPanelCount];
};
