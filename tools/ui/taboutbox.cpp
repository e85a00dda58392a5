// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/taboutbox.h"

#include "base/program_info.h"
#include "tools/platform_version_provider.h"
#include "tools/tversioninfo.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent, const VersionResourceProvider* provider)
    : QDialog(parent),
      m_provider(provider ? *provider : PlatformVersionProvider()),
      m_programIcon(new QLabel),
      m_productName(new QLabel(QStringLiteral("Product Name"))),
      m_version(new QLabel(QStringLiteral("Version"))),
      m_copyright(new QLabel),
      m_comments(new QLabel(QStringLiteral("Remote control and configuration for Kestralin. "
                                           "KESTRALIN - Satellite Analyser DVB-S / DVB-S2 / DSS.")))
{
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_programIcon->setObjectName(QStringLiteral("ProgramIcon"));
    m_productName->setObjectName(QStringLiteral("ProductName"));
    m_version->setObjectName(QStringLiteral("Version"));
    m_copyright->setObjectName(QStringLiteral("Copyright"));
    m_comments->setObjectName(QStringLiteral("Comments"));

    m_programIcon->setFixedSize(110, 97);
    m_programIcon->setScaledContents(true);
    m_programIcon->setPixmap(QPixmap::fromImage(ProgramPicture()));

    QFont big = m_productName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    m_productName->setFont(big);
    QPalette navy = m_productName->palette();
    navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    m_productName->setPalette(navy);
    QFont bold = m_copyright->font();
    bold.setBold(true);
    m_copyright->setFont(bold);
    m_copyright->setWordWrap(true);
    m_comments->setWordWrap(true);

    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setMinimumWidth(294);
    auto* grid = new QGridLayout(panel);
    grid->addWidget(m_programIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_productName, 0, 1, Qt::AlignTop);
    grid->addWidget(m_version, 1, 1, Qt::AlignTop);
    grid->addWidget(m_copyright, 2, 0, 1, 2);
    grid->addWidget(m_comments, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumSize(310, 218);

    FormCreate();
}

void TAboutBox::FormCreate()
{
    m_version->setText(QStringLiteral("Version ") + QLatin1String(ProgramVersion));
    m_copyright->setText(QLatin1String(ProgramNotice));
    m_productName->setText(QLatin1String(ProgramName));
}

void TAboutBox::FormShow()
{
    const TVersionInfo info(QLatin1String(ApplicationTitle), m_provider);
    QString text;
    if (info.ProductName(&text))
        m_productName->setText(text);
    if (info.ProductVersion(&text))
        m_version->setText(text);
    if (info.LegalCopyright(&text))
        m_copyright->setText(text);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    FormShow();
    // The box opens in the middle of the screen, wherever the main window is.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

QImage TAboutBox::ProgramPicture()
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Night sky over a horizon.
    QLinearGradient sky(0, 0, 0, PictureHeight);
    sky.setColorAt(0.0, QColor(0x0B, 0x16, 0x3A));
    sky.setColorAt(0.7, QColor(0x24, 0x4C, 0x8C));
    sky.setColorAt(1.0, QColor(0x3E, 0x6E, 0x3A));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x55, 0x2A));
    p.drawRect(0, 150, PictureWidth, 30);
    p.setBrush(QColor(255, 255, 230));
    for (const QPoint star : {QPoint(20, 18), QPoint(64, 30), QPoint(120, 12), QPoint(150, 40), QPoint(210, 22),
                              QPoint(36, 60), QPoint(228, 70)})
        p.drawEllipse(star, 1, 1);

    // The satellite, top right, with its panels.
    p.save();
    p.translate(196, 38);
    p.rotate(-20);
    p.setBrush(QColor(0x3A, 0x5F, 0xCD));
    p.drawRect(-30, -5, 20, 10);
    p.drawRect(10, -5, 20, 10);
    p.setBrush(QColor(0xD8, 0xD8, 0xD8));
    p.drawRect(-8, -8, 16, 16);
    p.restore();

    // Signal arcs from the satellite to the dish.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(255, 210, 60, 220 - i * 60), 3));
        p.drawArc(QRectF(150 - i * 14, 40 - i * 10, 40 + i * 28, 40 + i * 28), 200 * 16, 50 * 16);
    }

    // The dish on its mast.
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(70, 150, 78, 110);
    QRadialGradient shine(60, 90, 60);
    shine.setColorAt(0, QColor(250, 250, 250));
    shine.setColorAt(1, QColor(150, 150, 160));
    p.setPen(QPen(QColor(0x40, 0x40, 0x48), 2));
    p.setBrush(shine);
    p.save();
    p.translate(72, 100);
    p.rotate(-35);
    p.drawEllipse(QRectF(-45, -18, 90, 36));
    p.restore();
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
    p.drawLine(72, 100, 116, 76);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(QPointF(118, 75), 5, 5);

    // The hand-held analyser with its bar display.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(QColor(0xF0, 0xA0, 0x20));
    p.drawRoundedRect(QRectF(150, 100, 64, 72), 8, 8);
    p.setBrush(QColor(0x9C, 0xD8, 0x8C));
    p.drawRect(QRectF(158, 108, 48, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x40, 0x20));
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(162 + i * 9, 130 - i * 4, 6, 4 + i * 4));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(166 + i * 16, 152), 4, 4);
    p.end();
    return image;
}
