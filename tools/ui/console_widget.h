// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/console.h"

#include <QFont>
#include <QWidget>

#include <atomic>
#include <optional>

class QKeyEvent;

// Paints the console's active screen buffer with the 16-colour console
// palette and the code-page-437 glyphs, and turns key presses into the
// console's input records. The console may be driven from another thread.
class ConsoleWidget : public QWidget {
    Q_OBJECT

public:
    explicit ConsoleWidget(Console& console, QWidget* parent = nullptr);
    ~ConsoleWidget() override;

    QSize sizeHint() const override;
    QSize CellSize() const { return m_cell; }

    // Console attribute colour 0..15 (blue = 1, green = 2, red = 4, bright = 8).
    static QColor PaletteColor(int index);
    // The input record for a key press or release.
    static ConsoleInputEvent InputFor(const QKeyEvent& event, bool keyDown);

signals:
    void ConsoleAllocated();
    void ConsoleFreed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void OnConsoleEvent(Console::Event event);

    Console& m_console;
    QFont m_font;
    QSize m_cell;
    int m_ascent = 0;
    std::atomic<bool> m_repaintPosted{false};
};
