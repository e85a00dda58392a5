// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the main window's image list (fifteen 16 by 16 PNG images, indexed as
// the commands use them), the 128 by 128 application icon, and the icon in the
// icon theme's sizes 16 to 256 (kestralin-N.png; kestralin.svg is drawn by hand
// with the same shapes).
//
// The PNGs are committed; this tool is only run when an image changes:
//   cmake -S . -B build-icons -DKESTRALIN_ICON_TOOL=ON
//   cmake --build build-icons --target kestralin_make_icons
//   build-icons/bin/kestralin_make_icons app/ui/icons
//
// Everything is drawn with shapes (no fonts), so the output does not depend
// on the fonts of the machine that runs it.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>
#include <functional>

namespace {

const QColor Outline(40, 40, 40);

void drawPage(QPainter& p, const QColor& fill)
{
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10.5, 1.5);
    page.lineTo(13.5, 4.5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(Outline, 1));
    p.setBrush(fill);
    p.drawPath(page);
    QPainterPath fold;
    fold.moveTo(10.5, 1.5);
    fold.lineTo(10.5, 4.5);
    fold.lineTo(13.5, 4.5);
    p.setBrush(QColor(200, 200, 200));
    p.drawPath(fold);
}

void drawBadge(QPainter& p, bool found)
{
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(found ? QColor(20, 150, 40) : QColor(200, 30, 30));
    p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (found) {
        p.drawPolyline(QPolygonF({QPointF(10.3, 12.2), QPointF(11.6, 13.5), QPointF(13.8, 10.6)}));
    } else {
        p.drawLine(QPointF(10.5, 10.5), QPointF(13.5, 13.5));
        p.drawLine(QPointF(13.5, 10.5), QPointF(10.5, 13.5));
    }
}

// A 9-pin serial connector, the port that detection looks for.
void drawConnector(QPainter& p)
{
    QPolygonF shell({QPointF(0.5, 1.5), QPointF(13.5, 1.5), QPointF(11.5, 10.5), QPointF(2.5, 10.5)});
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(120, 140, 170));
    p.drawPolygon(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 230, 120));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QRectF(1.9 + 2.1 * i, 3.3, 1.8, 1.8));
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(3.0 + 2.1 * i, 6.8, 1.8, 1.8));
    p.setPen(QPen(Outline, 1.5));
    p.drawLine(QPointF(7, 10.5), QPointF(7, 15.5));
}

// A small hand-held meter with a green screen.
void drawMeter(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(70, 75, 85));
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 220, 120));
    p.drawRect(QRectF(r.left() + 1.5, r.top() + 1.5, r.width() - 3, r.height() / 2 - 1));
}

void drawArrow(QPainter& p, bool up, const QColor& color)
{
    QPolygonF arrow = up
        ? QPolygonF({QPointF(8, 0.5), QPointF(14, 6.5), QPointF(10.5, 6.5), QPointF(10.5, 10.5),
                     QPointF(5.5, 10.5), QPointF(5.5, 6.5), QPointF(2, 6.5)})
        : QPolygonF({QPointF(8, 10.5), QPointF(14, 4.5), QPointF(10.5, 4.5), QPointF(10.5, 0.5),
                     QPointF(5.5, 0.5), QPointF(5.5, 4.5), QPointF(2, 4.5)});
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(color);
    p.drawPolygon(arrow);
}

void exitImage(QPainter& p)
{
    // Door frame, open door, and an arrow leaving through it.
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(90, 60, 30));
    p.drawRect(QRectF(1.5, 1.5, 8, 13));
    p.setBrush(QColor(255, 250, 220));
    p.drawRect(QRectF(3.5, 3.5, 4, 11));
    p.setBrush(QColor(170, 110, 50));
    p.drawPolygon(QPolygonF({QPointF(3.5, 3.5), QPointF(6.5, 2.0), QPointF(6.5, 15.5), QPointF(3.5, 14.5)}));
    p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(QPointF(8, 8.5), QPointF(13, 8.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawPolygon(QPolygonF({QPointF(16, 8.5), QPointF(12, 4.5), QPointF(12, 12.5)}));
}

void newImage(QPainter& p)
{
    drawPage(p, Qt::white);
    // A small spark for "new".
    p.setPen(QPen(QColor(230, 170, 0), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.5, 7), QPointF(8.5, 12));
    p.drawLine(QPointF(6, 9.5), QPointF(11, 9.5));
}

void openImage(QPainter& p)
{
    p.setPen(QPen(QColor(140, 100, 0), 1));
    p.setBrush(QColor(230, 190, 70));
    p.drawPolygon(QPolygonF({QPointF(0.5, 3.5), QPointF(5.5, 3.5), QPointF(6.5, 4.5), QPointF(12.5, 4.5),
                             QPointF(12.5, 13.5), QPointF(0.5, 13.5)}));
    p.setBrush(QColor(250, 220, 110));
    p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(12.5, 13.5), QPointF(0.5, 13.5)}));
}

void saveImage(QPainter& p)
{
    p.setPen(QPen(QColor(20, 40, 100), 1));
    p.setBrush(QColor(50, 90, 190));
    p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(12.5, 1.5), QPointF(14.5, 3.5), QPointF(14.5, 14.5),
                             QPointF(1.5, 14.5)}));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 90, 190));
    p.drawRect(QRectF(9, 2.5, 2, 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 9, 9, 5));
}

void pointImage(QPainter& p)
{
    // A satellite dish on its stand, aimed at a detection point.
    p.setPen(QPen(Outline, 1.2));
    p.drawLine(QPointF(6.5, 9), QPointF(6.5, 14.5));
    p.drawLine(QPointF(3.5, 14.5), QPointF(9.5, 14.5));
    p.save();
    p.translate(6.5, 8.5);
    p.rotate(45);
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(215, 220, 230));
    p.drawEllipse(QPointF(0, 0), 6.2, 2.6);
    p.drawLine(QPointF(0, 0), QPointF(0, -5));
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(-1, -6.5, 2, 2));
    p.restore();
    p.setPen(QPen(QColor(200, 30, 30), 1));
    p.setBrush(QColor(230, 40, 40));
    p.drawEllipse(QRectF(11.5, 0.5, 4, 4));
}

void configImage(QPainter& p)
{
    // A gear.
    QPainterPath gear;
    const QPointF c(8, 8);
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(45.0 * i);
        gear.addPolygon(t.map(QPolygonF({QPointF(-1.6, -7.2), QPointF(1.6, -7.2), QPointF(1.6, -4), QPointF(-1.6, -4)})));
    }
    gear.addEllipse(c, 5.2, 5.2);
    gear.setFillRule(Qt::WindingFill);
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(QColor(150, 155, 165));
    p.drawPath(gear.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(c, 2.0, 2.0);
}

void messageImage(QPainter& p)
{
    // A speech bubble with two text lines.
    p.setPen(QPen(QColor(20, 80, 140), 1));
    p.setBrush(QColor(240, 248, 255));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(0.5, 1.5, 15, 10), 2.5, 2.5);
    QPainterPath tail;
    tail.moveTo(4, 11);
    tail.lineTo(3, 15.5);
    tail.lineTo(8, 11);
    tail.closeSubpath();
    p.drawPath(bubble.united(tail));
    p.setPen(QPen(QColor(20, 80, 140), 1));
    p.drawLine(QPointF(3, 5), QPointF(13, 5));
    p.drawLine(QPointF(3, 8), QPointF(10, 8));
}

void editorImage(QPainter& p)
{
    drawPage(p, QColor(255, 255, 235));
    p.setPen(QPen(QColor(120, 120, 140), 1));
    for (int y = 6; y <= 12; y += 2)
        p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
    // A pencil across the page.
    p.setPen(QPen(QColor(110, 70, 0), 1));
    p.setBrush(QColor(240, 180, 30));
    p.drawPolygon(QPolygonF({QPointF(14.5, 5.5), QPointF(16, 7), QPointF(9, 14), QPointF(7.5, 12.5)}));
    p.setBrush(QColor(60, 60, 60));
    p.drawPolygon(QPolygonF({QPointF(7.5, 12.5), QPointF(9, 14), QPointF(6.5, 15)}));
}

void terminalImage(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(15, 15, 15));
    p.drawRoundedRect(QRectF(0.5, 1.5, 15, 13), 1.5, 1.5);
    p.setPen(QPen(QColor(60, 230, 60), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 5), QPointF(6, 8), QPointF(3, 11)}));
    p.drawLine(QPointF(8, 11.5), QPointF(12.5, 11.5));
}

void sendImage(QPainter& p)
{
    drawMeter(p, QRectF(3.5, 10.5, 9, 5));
    drawArrow(p, true, QColor(40, 180, 60));
}

void receiveImage(QPainter& p)
{
    drawMeter(p, QRectF(3.5, 10.5, 9, 5));
    drawArrow(p, false, QColor(40, 110, 220));
}

void aboutImage(QPainter& p)
{
    p.setPen(QPen(QColor(20, 60, 140), 1));
    p.setBrush(QColor(50, 110, 210));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6.8, 3, 2.4, 2.4));
    p.drawRect(QRectF(6.9, 6.5, 2.2, 6.5));
    p.drawRect(QRectF(5.8, 12, 4.4, 1.2));
}

void monitorImage(QPainter& p)
{
    // A level gauge with its needle.
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(250, 250, 240));
    QPainterPath dial;
    dial.moveTo(1, 13);
    dial.arcTo(QRectF(1, 3, 14, 20), 180, -180);
    dial.closeSubpath();
    p.drawPath(dial);
    p.setPen(QPen(QColor(20, 150, 40), 2));
    p.drawArc(QRectF(3, 5.5, 10, 15), 180 * 16, -60 * 16);
    p.setPen(QPen(QColor(220, 150, 0), 2));
    p.drawArc(QRectF(3, 5.5, 10, 15), 120 * 16, -60 * 16);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawArc(QRectF(3, 5.5, 10, 15), 60 * 16, -60 * 16);
    p.setPen(QPen(QColor(30, 30, 30), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 13), QPointF(11.5, 6.5));
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(8, 13), 1.5, 1.5);
}

void detectImage(QPainter& p, bool found)
{
    drawConnector(p);
    drawBadge(p, found);
}

// The window icon: a hand-held meter showing a signal level, drawn on a
// 16-unit grid (kestralin.svg has the same shapes) at size pixels.
void applicationIcon(QPainter& p, int size)
{
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(QColor(30, 30, 40), 0.5));
    p.setBrush(QColor(60, 70, 90));
    p.drawRoundedRect(QRectF(3, 0.5, 10, 15), 1.5, 1.5);
    p.setBrush(QColor(130, 225, 130));
    p.drawRect(QRectF(4.5, 2, 7, 5.5));
    // Signal level bars on the screen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 90, 20));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(5.3 + 1.6 * i, 6.8 - 1.1 * (i + 1), 1.0, 1.1 * (i + 1)));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 60, 50));
    p.drawEllipse(QRectF(5, 9.5, 2.5, 2.5));
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QRectF(8.5, 9.5, 2.5, 2.5));
    p.setBrush(QColor(150, 160, 180));
    p.drawRect(QRectF(5, 13, 6, 1));
}

bool write(const QDir& dir, const QString& name, int size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "kestralin_make_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: kestralin_make_icons OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));

    // Index order of the main window's image list.
    const std::function<void(QPainter&)> images[] = {
        exitImage, newImage, openImage, saveImage, pointImage, configImage, messageImage,
        editorImage, terminalImage, sendImage, receiveImage, aboutImage, monitorImage,
        [](QPainter& p) { detectImage(p, false); },
        [](QPainter& p) { detectImage(p, true); },
    };
    bool ok = true;
    for (int i = 0; i < 15; ++i)
        ok = write(dir, QStringLiteral("image%1.png").arg(i, 2, 10, QLatin1Char('0')), 16, images[i]) && ok;
    ok = write(dir, QStringLiteral("kestralin.png"), 128, [](QPainter& p) { applicationIcon(p, 128); }) && ok;
    // The sizes of the icon theme (installed under share/icons/hicolor).
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        ok = write(dir, QStringLiteral("kestralin-%1.png").arg(size), size, [size](QPainter& p) { applicationIcon(p, size); })
            && ok;
    }
    return ok ? 0 : 1;
}
