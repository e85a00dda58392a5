// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/wrapping_selector.h"

int WrappingSelector::Step(int position, int step, int low, int high)
{
    const int span = high - low + 1;
    int p = (position - low + step) % span;
    if (p < 0)
        p += span;
    return p + low;
}
