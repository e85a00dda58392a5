// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/console_widget.h"

#include "tools/cp437.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace {

// A screen reader meets the console as a terminal, by its name.
class ConsoleAccessible : public QAccessibleWidget {
public:
    explicit ConsoleAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Terminal)
    {
    }
};

QAccessibleInterface* ConsoleAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ConsoleWidget") && object && object->isWidgetType())
        return new ConsoleAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

ConsoleWidget::ConsoleWidget(Console& console, QWidget* parent)
    : QWidget(parent), m_console(console)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(ConsoleAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setAccessibleName(QStringLiteral("Terminal screen"));
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setStyleHint(QFont::TypeWriter);
    // Where the platform names no fixed-pitch font (a platform without a
    // theme gives its general font), the usual fixed families: cells as wide
    // as a proportional 'M' would make the 80 columns far too wide.
    if (!QFontInfo(m_font).fixedPitch())
        m_font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                            QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    const QFontMetrics metrics(m_font);
    m_cell = QSize(std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))), std::max(1, metrics.height()));
    m_ascent = metrics.ascent();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFixedSize(sizeHint());
    m_console.SetObserver([this](Console::Event e) { OnConsoleEvent(e); });
}

ConsoleWidget::~ConsoleWidget()
{
    m_console.SetObserver({});
}

QSize ConsoleWidget::sizeHint() const
{
    return QSize(m_cell.width() * m_console.Width(), m_cell.height() * m_console.Height());
}

QColor ConsoleWidget::PaletteColor(int index)
{
    static const QRgb colours[16] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    return QColor(colours[index & 0x0F]);
}

void ConsoleWidget::OnConsoleEvent(Console::Event event)
{
    // Called on the thread that drives the console.
    switch (event) {
    case Console::Event::Changed:
        if (!m_repaintPosted.exchange(true))
            QMetaObject::invokeMethod(this, [this] {
                m_repaintPosted = false;
                update();
            }, Qt::QueuedConnection);
        break;
    case Console::Event::Bell:
        QMetaObject::invokeMethod(this, [] { QApplication::beep(); }, Qt::QueuedConnection);
        break;
    case Console::Event::Allocated:
        QMetaObject::invokeMethod(this, [this] {
            update();
            emit ConsoleAllocated();
        }, Qt::QueuedConnection);
        break;
    case Console::Event::Freed:
        QMetaObject::invokeMethod(this, [this] { emit ConsoleFreed(); }, Qt::QueuedConnection);
        break;
    }
}

void ConsoleWidget::paintEvent(QPaintEvent*)
{
    const ConsoleScreenBuffer screen = m_console.ActiveSnapshot();
    QPainter painter(this);
    painter.setFont(m_font);
    const int w = m_cell.width();
    const int h = m_cell.height();
    for (int y = 0; y < screen.Height(); ++y) {
        for (int x = 0; x < screen.Width(); ++x) {
            const ConsoleCell cell = screen.Cell(x, y);
            const QRect box(x * w, y * h, w, h);
            painter.fillRect(box, PaletteColor(cell.attribute >> 4));
            if (cell.character == ' ' || cell.character == 0)
                continue;
            painter.setPen(PaletteColor(cell.attribute));
            painter.drawText(box.left(), box.top() + m_ascent, QString(QChar(Cp437ToUnicode(cell.character))));
        }
    }
    if (m_console.IsAllocated() && hasFocus()) {
        const ConsoleCoord at = screen.Cursor();
        const ConsoleCell cell = screen.Cell(at.x, at.y);
        painter.fillRect(QRect(at.x * w, at.y * h + h - std::max(2, h / 6), w, std::max(2, h / 6)),
                         PaletteColor(cell.attribute));
    }
}

ConsoleInputEvent ConsoleWidget::InputFor(const QKeyEvent& event, bool keyDown)
{
    ConsoleInputEvent input;
    input.type = ConsoleInputEvent::Type::Key;
    input.keyDown = keyDown;
    const Qt::KeyboardModifiers mods = event.modifiers();
    // AltGr types characters; only a plain Alt key makes an Alt combination.
    input.alt = (mods & Qt::AltModifier) && !(mods & Qt::GroupSwitchModifier);
    const int key = event.key();
    const bool shift = mods & Qt::ShiftModifier;

    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        input.character = 0x0D;
    else if (key == Qt::Key_Backspace)
        input.character = 0x08;
    else if (key == Qt::Key_Tab)
        input.character = 0x09;
    else if (key == Qt::Key_Escape)
        input.character = 0x1B;
    else if ((input.alt || (mods & Qt::ControlModifier)) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        if (mods & Qt::ControlModifier)
            input.character = quint8(key - Qt::Key_A + 1);
        else
            input.character = quint8((shift ? 'A' : 'a') + (key - Qt::Key_A));
    } else if (input.alt && key >= Qt::Key_0 && key <= Qt::Key_9)
        input.character = quint8('0' + (key - Qt::Key_0));
    else if (!event.text().isEmpty())
        input.character = UnicodeToCp437(event.text().at(0).unicode());
    return input;
}

bool ConsoleWidget::event(QEvent* event)
{
    // Alt and Ctrl combinations are the terminal's, not the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ConsoleWidget::keyPressEvent(QKeyEvent* event)
{
    m_console.PushInput(InputFor(*event, true));
    event->accept();
}

void ConsoleWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        m_console.PushInput(InputFor(*event, false));
    event->accept();
}

bool ConsoleWidget::focusNextPrevChild(bool)
{
    return false; // Tab is a character for the line
}
