// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/image_list.h"

#include <QString>

QIcon ImageListIcon(int index)
{
    if (index < 0 || index >= ImageListCount)
        return {};
    return QIcon(QStringLiteral(":/kestralin/icons/image%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

QIcon ApplicationIcon()
{
    return QIcon(QStringLiteral(":/kestralin/icons/kestralin.png"));
}
