#pragma once
// The arithmetic of fingers on a picture box, without widgets: what a
// one-finger stroke was (a tap, a swipe or neither), whether two taps make a
// double tap, and where a pinch puts the box. Places are in the coordinates
// of the box's parent, distances in logical pixels, times in milliseconds.
//
// The box shows its picture by the display rule (natural size or shrunk to
// fit, centred), so growing the box about a point grows the picture about
// that point, until the picture has reached its natural size.

#include <QPointF>
#include <QRect>
#include <QSize>

namespace touch {

struct StrokeRules {
    int tapSlop = 20;           // a finger that wandered less than this tapped
    int swipeDistance = 80;     // a swipe goes at least this far sideways
    int longPressMs = 800;      // a finger held this long did not tap
    int doubleTapMs = 400;      // from the first tap's lift to the second's touch
    int doubleTapDistance = 40; // between the two taps
};

enum class Stroke {
    // Held too long, or moved without being a swipe.
    None,
    Tap,
    SwipeLeft,  // the finger went from right to left
    SwipeRight, // from left to right
};

// A finger that touched at from and lifted at to after heldMs. A swipe is
// mostly sideways: it rises or falls less than half as far as it goes.
Stroke classify(const QPointF& from, const QPointF& to, qint64 heldMs, const StrokeRules& rules = {});

// Whether a tap that began at secondAt, secondStartMs follows one that
// ended at firstAt, firstEndMs closely enough to make a double tap.
bool isDoubleTap(const QPointF& firstAt, qint64 firstEndMs, const QPointF& secondAt, qint64 secondStartMs,
                 const StrokeRules& rules = {});

// How many times larger than fitted box is: the larger of its two ratios.
double factorOf(const QSize& box, const QSize& fitted);
// The factor at which the picture in a box grown from fitted reaches its
// natural size; 1 for a picture that fits already, or none.
double largestFactor(const QSize& natural, const QSize& fitted);
// The zoom steps of a tenth each that factor amounts to, rounded up: 0 only
// for the fitted size.
int stepsFor(double factor);

// A pinch as it began (or began again with other fingers).
struct Pinch {
    QRect box;
    QPointF middle;  // between the fingers
    double distance; // between the fingers
    double factor;   // of box
    double largest;  // the factor the pinch may reach
};

// natural: the picture's own size, invalid without one. A box grown past
// the natural size already (by the zoom buttons) may stay that large.
Pinch startPinch(const QRect& box, const QRect& fitted, const QSize& natural, const QPointF& a, const QPointF& b);
// The box for the fingers now at a and b: scaled about their middle by the
// change of their distance, within the factors 1 and pinch.largest, and
// moved with the middle. At factor 1 it is fitted, place and all.
QRect pinchedBox(const Pinch& pinch, const QRect& fitted, const QPointF& a, const QPointF& b);

// box moved, if need be, so that at least margin pixels of the picture in
// it (picture: in the box's coordinates; the whole box when empty) stay in
// area each way, or all of it when smaller.
QRect keptInView(const QRect& box, const QRect& picture, const QRect& area, int margin);

} // namespace touch
