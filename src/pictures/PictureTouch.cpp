/*
 * Turns touches on a picture box into zooming, dragging, moving the window, swipes and double
 * taps. The constructor makes this object the box's event filter. Touch events go to touched,
 * which tracks the fingers down by id and hands the stroke to oneFinger or twoFingers. Every new
 * box rectangle goes through place, which keeps part of the picture inside the parent. A stroke
 * ends in finish, which classifies it, handles double taps, releases decoding and emits the
 * signals. The fitted rectangle from setFitted, compared with the box's current geometry, is what
 * decides whether the box counts as zoomed.
 */
#include "pictures/PictureTouch.h"

#include "pictures/PictureBox.h"
#include "seams/Clock.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTouchEvent>

#include <algorithm>

namespace {
// How much of a moved picture stays on the screen at least, each way: enough
// to find it and drag it back with a finger.
constexpr int kKeptInView = 64;
} // namespace

namespace touch {
bool fromFinger(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    // Only mouse events the system synthesized can count as from a finger, so a real mouse always
    // passes through.
    if (mouse->source() == Qt::MouseEventNotSynthesized)
        return false;
    const QPointingDevice* device = mouse->pointingDevice();
    // A touch frame on a board may count as a touch pad rather than a screen.
    return device && (device->type() == QInputDevice::DeviceType::TouchScreen ||
                      device->type() == QInputDevice::DeviceType::TouchPad);
}
} // namespace touch

PictureTouch::PictureTouch(PictureBox* box) : QObject(box), m_box(box)
{
    box->setAttribute(Qt::WA_AcceptTouchEvents);
    box->installEventFilter(this);
    // Until setFitted is called, the current geometry counts as fitted, so the box starts
    // unzoomed.
    m_fitted = box->geometry();
    // The system's own settings, where the system has them.
    const QStyleHints* hints = QGuiApplication::styleHints();
    // The two distances keep their StrokeRules values as a floor and are only raised; for example,
    // a drag distance of 10 makes the tap slop at least 20. The two intervals are taken from the
    // system as they are.
    m_rules.tapSlop = std::max(m_rules.tapSlop, 2 * hints->startDragDistance());
    m_rules.longPressMs = hints->mousePressAndHoldInterval();
    m_rules.doubleTapMs = hints->mouseDoubleClickInterval();
    m_rules.doubleTapDistance = std::max(m_rules.doubleTapDistance, hints->touchDoubleTapDistance());
}

void PictureTouch::setFitted(const QRect& fitted)
{
    m_fitted = fitted;
}

bool PictureTouch::isZoomed() const
{
    // Any difference counts as zoomed, whether a move or a resize.
    return m_box->geometry() != m_fitted;
}

void PictureTouch::fit()
{
    m_box->setGeometry(m_fitted);
}

bool PictureTouch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        touched(*static_cast<QTouchEvent*>(event));
        // The touch is consumed here, so the box itself never handles it.
        event->accept();
        return true;
    case QEvent::TouchCancel:
        // The system took the fingers for a gesture of its own.
        finish(true);
        event->accept();
        return true;
    default:
        // Mouse events made from a finger are swallowed so the touch is not acted on twice; all
        // other events reach the box.
        return touch::fromFinger(event);
    }
}

void PictureTouch::touched(const QTouchEvent& event)
{
    const QList<QEventPoint>& points = event.points();
    // An update that arrives after finish has set Idle starts a new stroke, just as a TouchBegin
    // does.
    if (event.type() == QEvent::TouchBegin || m_mode == Mode::Idle) {
        m_fingers.clear();
        m_mode = Mode::Idle;
        m_severalFingers = false;
        m_boxAtTouch = m_box->geometry();
        m_strokeStart = points.isEmpty() ? QPointF() : points.first().globalPosition();
        m_strokeStartMs = Clock::instance().monotonicMs();
    }
    for (const QEventPoint& point : points) {
        if (point.state() == QEventPoint::State::Released)
            m_fingers.remove(point.id());
        else
            m_fingers.insert(point.id(), point.globalPosition());
    }
    // The stroke end follows only while a single finger has been down; a stroke with several
    // fingers is never classified.
    if (!m_severalFingers && !points.isEmpty())
        m_strokeEnd = points.first().globalPosition();

    if (m_fingers.size() >= 2) {
        m_severalFingers = true;
        // QMap is ordered by id, so the two lowest ids pinch. If that pair changes, the pinch
        // restarts from the box's current geometry, so the picture does not jump.
        auto second = m_fingers.cbegin();
        const auto first = second++;
        const QPair<int, int> ids(first.key(), second.key());
        const bool fresh = m_mode != Mode::Pinching || ids != m_pinchIds;
        m_pinchIds = ids;
        twoFingers(first.value(), second.value(), fresh);
    } else if (m_fingers.size() == 1) {
        // Going from two fingers to one restarts the drag from where the pinch left the box.
        oneFinger(m_fingers.first(), m_mode == Mode::Idle || m_mode == Mode::Pinching);
    }
    // TouchEnd finishes the stroke even if some fingers were never reported as released.
    if (m_fingers.isEmpty() || event.type() == QEvent::TouchEnd)
        finish(false);
}

void PictureTouch::oneFinger(const QPointF& global, bool fresh)
{
    if (fresh) {
        if (isZoomed()) {
            m_mode = Mode::Dragging;
            m_dragStartBox = m_box->geometry();
            m_dragStart = inParent(global);
        } else if (!m_severalFingers && m_fittedStroke == FittedStroke::MoveWindow) {
            m_mode = Mode::MovingWindow;
            m_windowStart = m_box->window()->pos();
            m_dragStart = global;
        } else {
            m_mode = Mode::Watching;
        }
        return;
    }
    if (m_mode == Mode::Dragging)
        place(m_dragStartBox.translated((inParent(global) - m_dragStart).toPoint()));
    else if (m_mode == Mode::MovingWindow)
        // Global places only: the window moves under the finger.
        m_box->window()->move(m_windowStart + (global - m_dragStart).toPoint());
}

void PictureTouch::twoFingers(const QPointF& a, const QPointF& b, bool fresh)
{
    if (fresh) {
        m_mode = Mode::Pinching;
        // Decoding is held for the whole pinch; finish releases it.
        m_box->holdDecoding(true);
        m_pinch = touch::startPinch(m_box->geometry(), m_fitted, m_box->naturalSize(), inParent(a), inParent(b));
        return;
    }
    place(touch::pinchedBox(m_pinch, m_fitted, inParent(a), inParent(b)));
}

void PictureTouch::place(const QRect& box)
{
    const QWidget* parent = m_box->parentWidget();
    const QRect area = parent ? parent->rect() : box;
    // The margin applies to the picture as shown inside the box, not to the empty bands beside it.
    const QRect picture = picture::displayRect(m_box->naturalSize(), box.size());
    const QRect kept = touch::keptInView(box, picture, area, kKeptInView);
    if (kept != m_box->geometry())
        m_box->setGeometry(kept);
}

void PictureTouch::finish(bool cancelled)
{
    const qint64 now = Clock::instance().monotonicMs();
    touch::Stroke stroke = touch::Stroke::None;
    // Cancelled strokes, strokes with several fingers and idle strokes are never classified, so
    // they give no tap and no swipe.
    if (!cancelled && !m_severalFingers && m_mode != Mode::Idle)
        stroke = touch::classify(m_strokeStart, m_strokeEnd, now - m_strokeStartMs, m_rules);
    // Read before the mode is reset to Idle just below.
    const bool swipes = m_mode == Mode::Watching && m_fittedStroke == FittedStroke::Swipe;
    m_mode = Mode::Idle;
    m_fingers.clear();
    m_pinchIds = {-1, -1};

    if (stroke == touch::Stroke::Tap) {
        // The second tap is matched by its start against the first tap's end, in both time and
        // place. A match fits the picture and ends the pair; otherwise this tap becomes the first
        // of a new pair.
        if (m_lastTapValid &&
            touch::isDoubleTap(m_lastTapAt, m_lastTapEndMs, m_strokeStart, m_strokeStartMs, m_rules)) {
            m_lastTapValid = false;
            fit();
        } else {
            m_lastTapValid = true;
            m_lastTapAt = m_strokeEnd;
            m_lastTapEndMs = now;
        }
    } else {
        m_lastTapValid = false;
    }
    m_box->holdDecoding(false); // one decode for the size reached, if it needs one

    const QRect box = m_box->geometry();
    // The signal is emitted only if the geometry differs from when the first finger came down.
    if (box != m_boxAtTouch)
        emit boxChanged(box.size() != m_boxAtTouch.size());
    if (swipes && stroke == touch::Stroke::SwipeLeft)
        emit swipedLeft();
    else if (swipes && stroke == touch::Stroke::SwipeRight)
        emit swipedRight();
}

QPointF PictureTouch::inParent(const QPointF& global) const
{
    const QWidget* parent = m_box->parentWidget();
    // Without a parent, global coordinates are used unchanged.
    return parent ? parent->mapFromGlobal(global) : global;
}
