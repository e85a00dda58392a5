// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shown_state.h"

namespace {

// In the order of the Command enumeration.
constexpr std::array<bool, CommandCount> StartEnabledTable = {
    true, true, false, false, true,      // New, Open, Save, Save As, Exit
    false, false, false,                 // Point, Config, Message
    false, true, true, true, true, true, // Send, Receive, Editor, Terminal, Monitor, Detect
    true,                                // About
};

} // namespace

bool ShownState::StartEnabled(Command command)
{
    return StartEnabledTable[std::size_t(command)];
}

ShownState::ShownState(FrontEnd& ui)
    : m_ui(ui)
    , m_enabled(StartEnabledTable)
{
}

void ShownState::SetEnabled(Command command, bool enabled)
{
    m_enabled[std::size_t(command)] = enabled;
    m_ui.SetCommandEnabled(command, enabled);
}

void ShownState::EnableAsAtStart()
{
    for (int c = 0; c < CommandCount; ++c)
        SetEnabled(Command(c), StartEnabledTable[std::size_t(c)]);
}

void ShownState::SetPanel(StatusPanel panel, const QString& text)
{
    m_panels[int(panel)] = text;
    m_ui.SetStatusPanel(panel, text);
}
