#pragma once
// Moves a top-level window with the left mouse button, as a caption drag
// does. Where a window manager helps, it moves the window; a bare X server
// has none (QWindow::startSystemMove() then says no), so the window follows
// the pointer itself.

#include <QPoint>

class QEvent;
class QWidget;

class WindowDrag {
public:
    explicit WindowDrag(QWidget* window) : m_window(window) {}

    // Takes a press, move or release of the left button on a place that
    // drags the window; true when the event was used.
    bool handle(QEvent* event);

private:
    QWidget* m_window;
    bool m_dragging = false;
    QPoint m_offset; // pointer minus the window's top left corner
};
