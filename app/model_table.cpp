// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/model_table.h"

#include "profile/detected_model_source.h"

namespace {

const char* const ModelTable[KnownModelCount] = {
    "QUARTEL-1", "QUARTEL-1B", "QUARTEL-1+", "QUARTEL-3", "QUARTEL-3S",
    "QUARTEL-3+", "QUARTEL-3C+", "QUARTEL-7", "TALVIN-1", "TALVIN-1+",
    "RX-530", "BRAMBLEON", "KESTRALIN", "ORVAN", "KESTRALIN+",
};

} // namespace

int ModelCodeOf(const QByteArray& name)
{
    for (int code = 0; code < KnownModelCount; ++code) {
        if (name == ModelTable[code])
            return code;
    }
    return ModelUnknown;
}

const char* KnownModelName(int code)
{
    return (code >= 0 && code < KnownModelCount) ? ModelTable[code] : nullptr;
}
