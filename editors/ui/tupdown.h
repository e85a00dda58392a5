#pragma once

#include <QWidget>

class QToolButton;

// A pair of up/down arrows beside a box, like the selector beside the point
// and message indexes. It only reports steps; whoever owns the position
// decides what it becomes. Up and Down keys step when it has the focus.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

signals:
    void Stepped(int step);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
