// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QString>

// A panel of the main window's status bar: as wide as its preferred width
// where the window has the room, narrower (down to a few characters) where
// it has not, so that the panels never draw over each other in a narrow
// window. Its text is elided in the middle to the room it has, a long path
// keeping its start and its file name; the whole text stays in "fullText".
class StatusBarPanel : public QLabel {
    Q_OBJECT

public:
    StatusBarPanel(int preferredWidth, QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    QString FullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    int m_preferredWidth;
    QString m_fullText;
};
