// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QPushButton;

// The error window of the detection points editor: a fixed text listing the
// first-IF range and the symbol-rate limits of each model. A click on OK or
// anywhere on the window closes it.
class TFormError : public QDialog {
    Q_OBJECT
public:
    explicit TFormError(QWidget* parent = nullptr);

    static QStringList Lines();
    QPushButton* ButtonOk() const { return m_buttonOk; }

public slots:
    void ButtonOkClick() { accept(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* m_buttonOk;
};
