// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the profile learns which equipment model was detected (message 0
// carries its name). The main window's workbench implements it.
class DetectedModelSource {
public:
    virtual ~DetectedModelSource() = default;
    // 12 = KESTRALIN, 14 = KESTRALIN+, 15 until one of them is detected.
    virtual int GetDetectedModel() const = 0;
};

inline constexpr int ModelKestralin = 12;
inline constexpr int ModelKestralinPlus = 14;
inline constexpr int ModelUnknown = 15;
