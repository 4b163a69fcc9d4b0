/*
 * Turns left-button presses, moves and releases into a window move. It asks the platform first and
 * otherwise tracks the pointer by hand. m_dragging is set only on that fallback, so moves and
 * releases are claimed only during a hand drag.
 */
#include "widgets/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool WindowDrag::handle(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (m_window->windowHandle() && m_window->windowHandle()->startSystemMove())
            return true;
        m_dragging = true;
        // Pressed at (500,300) with the frame at (400,250), the offset is (100,50), and a move to
        // (520,310) puts the frame at (420,260).
        m_offset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (!m_dragging)
            return false;
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)
            m_window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_offset);
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            return false;
        m_dragging = false;
        return true;
    default:
        return false;
    }
}
