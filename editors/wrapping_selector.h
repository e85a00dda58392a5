// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The index selectors of the editors: up-down arrows over a closed range
// that wrap around (up from the last position gives the first, down from
// the first gives the last).
class WrappingSelector {
public:
    static int Step(int position, int step, int low, int high);
};
