// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of up/down arrows beside a box, like the selector beside the point
// and message indexes. It only reports steps; whoever owns the position
// decides what it becomes. Up and Down keys step when it has the focus, and
// in the box it belongs to; a focus frame shows when it has the focus.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    // The box that shows the position: its Up and Down keys step too, while
    // the arrows are enabled.
    void SetAssociate(QLineEdit* box);

signals:
    void Stepped(int step);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // +1 for Up, -1 for Down, 0 for any other key.
    static int StepOf(const QKeyEvent* event);

    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_associate = nullptr;
};
