#pragma once

// Program-wide constants: shown in the log, the .pro header, the terminal's
// title line and the about box.
inline constexpr char ProgramName[] = "KESTRALIN";
inline constexpr char ProgramVersion[] = "4.00 - b000";
inline constexpr char ProgramNotice[] = "(c) 2026 Kestralin developers. Satellite analyser set-up tool.";
inline constexpr char ApplicationTitle[] = "Kestralin";
