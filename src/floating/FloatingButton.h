#pragma once
// A small round button that floats above the courseware (a slide show full
// screen on a touch board), one tap from a draw. It never takes the keyboard
// and has no task bar entry. Dragged by mouse or finger it follows the
// pointer and, on release, snaps to the nearer left or right edge of its
// screen; the place is kept for the next start. A tap asks for a draw, a
// long press or a right click for the menu; a drag is neither.

#include "floating/FloatPlacement.h"

#include <QPoint>
#include <QWidget>

class QTimer;

class FloatingButton : public QWidget {
    Q_OBJECT
public:
    // The button's size in logical pixels, for a finger; Qt scales it by
    // the screen's scale.
    static constexpr int kSide = 64;
    // How long a press held still counts as a long press.
    static constexpr int kLongPressMs = 500;

    explicit FloatingButton(QWidget* parent = nullptr);

    // Shows without taking the keyboard, at the kept place (by default the
    // right edge, two thirds down, of the primary screen's available area).
    void showAtKeptPlace();
    // Opaque while a draw or its card is up, partly see-through when idle.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

signals:
    void tapped();
    void menuRequested(const QPoint& globalPos);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void press(const QPoint& global, int slop);
    void moveTo(const QPoint& global);
    void release();
    void cancel();
    void longPressed();
    void snapAndKeep();
    void fitScreens();

    QTimer* m_longPress = nullptr;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_menuShown = false; // the press already asked for the menu
    QPoint m_pressAt;         // global position of the press
    QPoint m_offset;          // press position minus the window's top left
    int m_slop = 0;           // how far a press may move and still be a tap
    floatplace::Place m_place;
    bool m_busy = false;
};
