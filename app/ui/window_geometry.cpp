// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/window_geometry.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

constexpr quint32 GeometryMagic = 0x1D9D0CB;

QScreen* ScreenFor(const QRect& rect)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

} // namespace

std::optional<SavedPlacement> DecodeSavedGeometry(const QByteArray& saved)
{
    // magic, major and minor version, frame geometry, normal geometry,
    // screen number, maximized, full screen (, screen width from 2 on).
    if (saved.size() < 4 + 2 + 2 + 16 + 16 + 4 + 1 + 1)
        return std::nullopt;
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    stream >> magic >> major >> minor;
    if (magic != GeometryMagic || major < 1 || major > 3)
        return std::nullopt;
    QRect frame, normal;
    qint32 screenNumber = 0;
    quint8 maximized = 0, fullScreen = 0;
    stream >> frame >> normal >> screenNumber >> maximized >> fullScreen;
    if (stream.status() != QDataStream::Ok || !normal.isValid() || normal.width() > 100000 || normal.height() > 100000)
        return std::nullopt;
    SavedPlacement placement;
    placement.normal = normal;
    placement.maximized = maximized != 0;
    placement.fullScreen = fullScreen != 0;
    return placement;
}

QRect ClampedToArea(const QRect& rect, const QRect& area, int frameLeft, int frameTop, int frameRight, int frameBottom)
{
    const int roomWidth = std::max(1, area.width() - frameLeft - frameRight);
    const int roomHeight = std::max(1, area.height() - frameTop - frameBottom);
    QRect out(rect.topLeft(), QSize(std::min(rect.width(), roomWidth), std::min(rect.height(), roomHeight)));
    const int minLeft = area.left() + frameLeft;
    const int minTop = area.top() + frameTop;
    const int maxLeft = area.left() + area.width() - frameRight - out.width();
    const int maxTop = area.top() + area.height() - frameBottom - out.height();
    out.moveTo(std::clamp(out.left(), minLeft, std::max(minLeft, maxLeft)),
               std::clamp(out.top(), minTop, std::max(minTop, maxTop)));
    return out;
}

bool RestoreClampedGeometry(QWidget& window, const QByteArray& saved)
{
    const std::optional<SavedPlacement> placement = DecodeSavedGeometry(saved);
    if (!placement)
        return false;
    QScreen* screen = ScreenFor(placement->normal);
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    // The window manager's frame is not known before the first show: room
    // for a title bar and thin borders, so that the title bar stays on the
    // screen where the user can grab it.
    const int border = 4;
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + border;
    QRect normal = ClampedToArea(placement->normal, area, border, title, border, border);
    normal.setSize(normal.size().expandedTo(window.minimumSize()).boundedTo(area.size()));
    window.setGeometry(normal);
    if (placement->fullScreen)
        window.setWindowState(window.windowState() | Qt::WindowFullScreen);
    else if (placement->maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

void KeepFrameOnScreen(QWidget& window)
{
    if (window.isMaximized() || window.isFullScreen())
        return;
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QRect wanted = ClampedToArea(inner, screen->availableGeometry(), inner.left() - frame.left(),
                                       inner.top() - frame.top(), frame.right() - inner.right(),
                                       frame.bottom() - inner.bottom());
    if (wanted != inner)
        window.setGeometry(wanted);
}
