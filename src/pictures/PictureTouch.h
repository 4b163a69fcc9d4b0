#pragma once
// Fingers on a picture box (a whiteboard is often worked by finger alone):
// two fingers pinch the picture larger or smaller about their middle and
// move it; one finger drags a zoomed picture, and on a fitted one swipes or
// moves the window, as its window wants; a double tap fits the picture
// again. Only the box takes touch: a finger on a button or a link beside it
// comes to them as a mouse click.
//
// The box counts as zoomed whenever it is not fitted (its place and size at
// zoom 0). It never gets smaller than fitted nor, by pinching, larger than
// shows the picture at its natural size.

#include "pictures/TouchZoom.h"

#include <QMap>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QRect>

class PictureBox;
class QEvent;
class QTouchEvent;

namespace touch {
// Whether event is a mouse event the system made from a finger. Windows
// sends one beside each touch, so the box, which takes the touch itself,
// must not act on it a second time.
bool fromFinger(const QEvent* event);
} // namespace touch

class PictureTouch : public QObject {
    Q_OBJECT
public:
    // What one finger does on a fitted picture.
    enum class FittedStroke {
        Nothing,
        Swipe,      // a swipe to the left or to the right is reported
        MoveWindow, // the window follows the finger
    };

    explicit PictureTouch(PictureBox* box);

    // In the box's parent's coordinates.
    void setFitted(const QRect& fitted);
    void setFittedStroke(FittedStroke stroke) { m_fittedStroke = stroke; }
    bool isZoomed() const;
    // Back to fitted.
    void fit();

signals:
    // The finger went from right to left (the next picture), or from left
    // to right (the previous one).
    void swipedLeft();
    void swipedRight();
    // The fingers have lifted from a box they moved or resized.
    void boxChanged(bool resized);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { Idle, Watching, Dragging, MovingWindow, Pinching };

    void touched(const QTouchEvent& event);
    void oneFinger(const QPointF& global, bool fresh);
    void twoFingers(const QPointF& a, const QPointF& b, bool fresh);
    void finish(bool cancelled);
    void place(const QRect& box);
    QPointF inParent(const QPointF& global) const;

    PictureBox* m_box;
    QRect m_fitted;
    FittedStroke m_fittedStroke = FittedStroke::Nothing;
    touch::StrokeRules m_rules;

    // The fingers down now, by id, at their global places.
    QMap<int, QPointF> m_fingers;
    Mode m_mode = Mode::Idle;
    QPair<int, int> m_pinchIds{-1, -1};
    touch::Pinch m_pinch{};
    QRect m_boxAtTouch; // when the first finger came down
    bool m_severalFingers = false;
    QPointF m_strokeStart; // global, of a single finger
    QPointF m_strokeEnd;
    qint64 m_strokeStartMs = 0;
    QRect m_dragStartBox;
    QPointF m_dragStart; // the parent's coordinates, or global when moving the window
    QPoint m_windowStart;
    bool m_lastTapValid = false;
    QPointF m_lastTapAt;
    qint64 m_lastTapEndMs = 0;
};
