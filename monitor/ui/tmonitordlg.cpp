// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/ui/tmonitordlg.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <exception>

namespace {

// Geometry of the window, in pixels of the client area.
constexpr int BoxLeft = 8;
constexpr int BoxTop = 8;
constexpr int BoxStep = 136;
constexpr int BoxWidth = 129;
constexpr int BoxHeight = 249;
constexpr int OkWidth = 80;
constexpr int OkHeight = 38;
constexpr int KeyWidth = 72;
constexpr int KeyGap = 6;

constexpr int LabelLeft = 8;
constexpr int LabelWidth = 40;
constexpr int FieldLeft = 48;
constexpr int LabelGap = 6; // between a label's text and its box
constexpr int FieldWidth = 73;
constexpr int RowHeight = 21;

// Names as the form has them; channel 3's enable box and channel 1's BER box
// kept their designer names.
const char* const EnableNames[TMonitorDlg::ChannelCount] = {
    "Enable1", "Enable2", "CheckBox1", "Enable4", "Enable5", "Enable6"};
const char* const BerNames[TMonitorDlg::ChannelCount] = {
    "Edit1", "BER2", "BER3", "BER4", "BER5", "BER6"};

} // namespace

TMonitorDlg::TMonitorDlg(QWidget* parent)
    : QDialog(parent), m_session(this)
{
    setObjectName(QStringLiteral("MonitorDlg"));
    setWindowTitle(QStringLiteral("Monitor"));
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192)); // silver
    setPalette(pal);
    setAutoFillBackground(true);

    for (int c = 1; c <= ChannelCount; ++c)
        BuildChannel(c);

    const int rowTop = BoxTop + BoxHeight;
    const int buttonTop = rowTop + (ClientHeight - rowTop - OkHeight) / 2;

    m_btOk = new QPushButton(QStringLiteral("OK"), this);
    m_btOk->setObjectName(QStringLiteral("BtOk"));
    QFont bold = m_btOk->font();
    bold.setBold(true);
    m_btOk->setFont(bold);
    m_btOk->setGeometry((ClientWidth - OkWidth) / 2, buttonTop, OkWidth, OkHeight);
    m_btOk->setDefault(true);
    connect(m_btOk, &QPushButton::clicked, this, [this] { BtOkClick(); });

    // The remote keys of the equipment, at the left under the channels.
    struct Key { QPushButton** button; const char* name; const char* text; const char* tip; };
    const Key keys[] = {
        {&m_btDetect, "BtDetect", "&Detect", "Press the equipment's Detect key (*KF0)"},
        {&m_btIdent, "BtIdent", "&Ident", "Press the equipment's Ident key (*KF1)"},
        {&m_btAdjust, "BtAdjust", "&Adjust", "Press the equipment's Adjust key (*KF2)"},
    };
    int left = BoxLeft;
    for (const Key& k : keys) {
        auto* b = new QPushButton(QString::fromLatin1(k.text), this);
        b->setObjectName(QLatin1String(k.name));
        b->setToolTip(QString::fromLatin1(k.tip));
        b->setAutoDefault(false);
        b->setGeometry(left, buttonTop, KeyWidth, OkHeight);
        left += KeyWidth + KeyGap;
        *k.button = b;
    }
    // A key pressed while an exchange runs waits for it; one that cannot be
    // sent (too many waiting, the link failed) beeps.
    connect(m_btDetect, &QPushButton::clicked, this, [this] { if (!BtDetectClick()) QApplication::beep(); });
    connect(m_btIdent, &QPushButton::clicked, this, [this] { if (!BtIdentClick()) QApplication::beep(); });
    connect(m_btAdjust, &QPushButton::clicked, this, [this] { if (!BtAdjustClick()) QApplication::beep(); });

    connect(&m_session, &MonitorSession::FreqTextChanged, this, &TMonitorDlg::OnFreqTextChanged);
    connect(&m_session, &MonitorSession::FaultRaised, this, [this] { OnFault(); });
}

TMonitorDlg::~TMonitorDlg()
{
    m_session.Stop();
}

void TMonitorDlg::BuildChannel(int channel)
{
    ChannelControls& ch = m_channels[channel - 1];
    const QString n = QString::number(channel);

    ch.box = new QGroupBox(QStringLiteral("Channel ") + n, this);
    ch.box->setObjectName(QStringLiteral("GroupBox") + n);
    ch.box->setGeometry(BoxLeft + (channel - 1) * BoxStep, BoxTop, BoxWidth, BoxHeight);

    int top = 22;
    auto label = [&](const QString& text, const QString& name, QWidget* buddy) {
        auto* l = new QLabel(text, ch.box);
        l->setObjectName(name + n);
        l->setGeometry(LabelLeft, top, LabelWidth, RowHeight);
        l->setBuddy(buddy);
    };
    auto field = [&](const QString& name, const QString& text, const QString& labelText,
                     const QString& labelName) {
        auto* e = new QLineEdit(text, ch.box);
        e->setObjectName(name);
        e->setGeometry(FieldLeft, top, FieldWidth, RowHeight);
        label(labelText, labelName, e);
        top += 30;
        return e;
    };

    // The check box is only as wide as its square; the label beside it names it.
    ch.enable = new QCheckBox(ch.box);
    ch.enable->setObjectName(QLatin1String(EnableNames[channel - 1]));
    ch.enable->setAccessibleName(QStringLiteral("Enable channel ") + n);
    label(QStringLiteral("Enable"), QStringLiteral("LabelEnable"), ch.enable);
    // "Enable" is the longest label: its box keeps a gap after the text.
    const int enableText = ch.box->fontMetrics().horizontalAdvance(QStringLiteral("Enable"));
    ch.enable->setGeometry(std::max(FieldLeft, LabelLeft + enableText + LabelGap), top, 17, RowHeight);
    top += 30;

    ch.freq = field(QStringLiteral("Freq") + n, QLatin1String(MonitorSession::InitialFreqText),
                    QStringLiteral("Freq"), QStringLiteral("LabelFreq"));
    ch.power = field(QStringLiteral("Power") + n, QStringLiteral("-47.0dBm"),
                     QStringLiteral("Power"), QStringLiteral("LabelPower"));
    ch.mer = field(QStringLiteral("MER") + n, QStringLiteral("MER1"),
                   QStringLiteral("MER"), QStringLiteral("LabelMER"));
    ch.ber = field(QLatin1String(BerNames[channel - 1]), QStringLiteral("BER"),
                   QStringLiteral("BER"), QStringLiteral("LabelBER"));

    // Alarm and Warning share the box, so they exclude each other within the
    // channel only.
    ch.alarm = new QRadioButton(QStringLiteral("Alarm"), ch.box);
    ch.alarm->setObjectName(QStringLiteral("Alarm") + n);
    ch.alarm->setGeometry(LabelLeft, top, BoxWidth - 2 * LabelLeft, RowHeight);
    top += 26;
    ch.warning = new QRadioButton(QStringLiteral("Warning"), ch.box);
    ch.warning->setObjectName(QStringLiteral("Warning") + n);
    ch.warning->setGeometry(LabelLeft, top, BoxWidth - 2 * LabelLeft, RowHeight);
}

void TMonitorDlg::SetPort(SerialPort* port)
{
    m_session.SetPort(port);
}

void TMonitorDlg::StartMonitor(TProfile* profile)
{
    m_session.StartMonitor(profile);
}

bool TMonitorDlg::RunModal(SerialPort& port, TProfile& profile)
{
    try {
        SetPort(&port);
        StartMonitor(&profile);
        if (!m_session.Faulted())
            exec();
    } catch (...) {
        // The launcher closes the port next: let go of it first.
        m_session.Stop();
        throw;
    }
    m_session.Stop();
    return !m_session.Faulted();
}

void TMonitorDlg::BtOkClick()
{
    m_session.Timer1().stop();
    accept();
}

void TMonitorDlg::done(int result)
{
    // Every way of closing (OK, Esc, the close box) ends the polling before
    // the launcher takes the port back.
    m_session.Stop();
    QDialog::done(result);
}

void TMonitorDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMonitorDlg::OnFreqTextChanged(int channel, const QString& text)
{
    if (channel >= 1 && channel <= ChannelCount)
        m_channels[channel - 1].freq->setText(text);
}

void TMonitorDlg::OnFault()
{
    // The link raised an error: close, and the launcher tells the user.
    if (isVisible())
        reject();
}
