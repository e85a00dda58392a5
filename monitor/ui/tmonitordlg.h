// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor/monitor_session.h"
#include "monitor/remote_key.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class SerialPort;
class TProfile;

// The remote control monitor ("Monitor"): six channel boxes, the status poll
// once a second, and the remote keys Detect, Ident and Adjust. Created once
// and reused for every run; the port and profile come from the launcher.
class TMonitorDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ChannelCount = 6;
    static constexpr int ClientWidth = 823;
    static constexpr int ClientHeight = 313;

    explicit TMonitorDlg(QWidget* parent = nullptr);
    ~TMonitorDlg() override;

    void SetPort(SerialPort* port);
    void StartMonitor(TProfile* profile);
    // SetPort, StartMonitor and the modal display; returns once the monitor no
    // longer uses the port. false when an exchange raised an error.
    bool RunModal(SerialPort& port, TProfile& profile);

    bool Timer1Timer() { return m_session.Timer1Timer(); }
    void BtOkClick();
    bool BtDetectClick() { return m_session.SendKey(RemoteKey::Detect); }
    bool BtIdentClick() { return m_session.SendKey(RemoteKey::Ident); }
    bool BtAdjustClick() { return m_session.SendKey(RemoteKey::Adjust); }

    MonitorSession& Session() { return m_session; }
    QTimer& Timer1() { return m_session.Timer1(); }
    std::uint16_t RegisterValue() const { return m_session.RegisterValue(); }

    // Channel controls, channel 1..6.
    QGroupBox* Channel(int channel) const { return m_channels[channel - 1].box; }
    QCheckBox* Enable(int channel) const { return m_channels[channel - 1].enable; }
    QLineEdit* Freq(int channel) const { return m_channels[channel - 1].freq; }
    QLineEdit* Power(int channel) const { return m_channels[channel - 1].power; }
    QLineEdit* MER(int channel) const { return m_channels[channel - 1].mer; }
    QLineEdit* BER(int channel) const { return m_channels[channel - 1].ber; }
    QRadioButton* Alarm(int channel) const { return m_channels[channel - 1].alarm; }
    QRadioButton* Warning(int channel) const { return m_channels[channel - 1].warning; }
    QPushButton* BtOk() const { return m_btOk; }
    QPushButton* BtDetect() const { return m_btDetect; }
    QPushButton* BtIdent() const { return m_btIdent; }
    QPushButton* BtAdjust() const { return m_btAdjust; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ChannelControls {
        QGroupBox* box = nullptr;
        QCheckBox* enable = nullptr;
        QLineEdit* freq = nullptr;
        QLineEdit* power = nullptr;
        QLineEdit* mer = nullptr;
        QLineEdit* ber = nullptr;
        QRadioButton* alarm = nullptr;
        QRadioButton* warning = nullptr;
    };

    void BuildChannel(int channel);
    void OnFreqTextChanged(int channel, const QString& text);
    void OnFault();

    MonitorSession m_session;
    ChannelControls m_channels[ChannelCount];
    QPushButton* m_btOk = nullptr;
    QPushButton* m_btDetect = nullptr;
    QPushButton* m_btIdent = nullptr;
    QPushButton* m_btAdjust = nullptr;
};
