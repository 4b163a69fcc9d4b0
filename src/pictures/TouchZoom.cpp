#include "pictures/TouchZoom.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace touch {
namespace {
// Room for the rounding of whole-pixel sizes: a box one rounding away from
// fitted is fitted.
constexpr double kSlack = 1e-9;

// The lowest start of a span of length that keeps min(margin, length) of
// it inside [areaStart, areaStart + areaLength), and the highest.
int keptStart(int start, int length, int areaStart, int areaLength, int margin)
{
    const int keep = std::min(margin, length);
    const int lowest = areaStart + keep - length;
    const int highest = areaStart + areaLength - keep;
    return std::clamp(start, lowest, std::max(lowest, highest));
}
} // namespace

Stroke classify(const QPointF& from, const QPointF& to, qint64 heldMs, const StrokeRules& rules)
{
    const QPointF moved = to - from;
    const double dx = std::abs(moved.x());
    const double dy = std::abs(moved.y());
    if (std::hypot(dx, dy) < rules.tapSlop)
        return heldMs < rules.longPressMs ? Stroke::Tap : Stroke::None;
    if (dx >= rules.swipeDistance && 2 * dy < dx)
        return moved.x() < 0 ? Stroke::SwipeLeft : Stroke::SwipeRight;
    return Stroke::None;
}

bool isDoubleTap(const QPointF& firstAt, qint64 firstEndMs, const QPointF& secondAt, qint64 secondStartMs,
                 const StrokeRules& rules)
{
    const qint64 gap = secondStartMs - firstEndMs;
    return gap >= 0 && gap <= rules.doubleTapMs && QLineF(firstAt, secondAt).length() <= rules.doubleTapDistance;
}

double factorOf(const QSize& box, const QSize& fitted)
{
    if (fitted.isEmpty())
        return 1.0;
    return std::max(double(box.width()) / fitted.width(), double(box.height()) / fitted.height());
}

double largestFactor(const QSize& natural, const QSize& fitted)
{
    if (natural.isEmpty() || fitted.isEmpty())
        return 1.0;
    // The picture is shrunk by the smaller ratio; it reaches its natural
    // size when the box has grown by the inverse of it.
    const double grow = std::max(double(natural.width()) / fitted.width(), double(natural.height()) / fitted.height());
    return std::max(1.0, grow);
}

int stepsFor(double factor)
{
    if (factor <= 1.0 + kSlack)
        return 0;
    return int(std::ceil(std::log(factor) / std::log(1.1) - kSlack));
}

Pinch startPinch(const QRect& box, const QRect& fitted, const QSize& natural, const QPointF& a, const QPointF& b)
{
    Pinch pinch;
    pinch.box = box;
    pinch.middle = (a + b) / 2;
    pinch.distance = QLineF(a, b).length();
    pinch.factor = factorOf(box.size(), fitted.size());
    pinch.largest = std::max(largestFactor(natural, fitted.size()), pinch.factor);
    return pinch;
}

QRect pinchedBox(const Pinch& pinch, const QRect& fitted, const QPointF& a, const QPointF& b)
{
    const double distance = QLineF(a, b).length();
    // Fingers that came down on one spot give no scale; the box only moves.
    const double wanted = pinch.distance >= 1.0 ? pinch.factor * distance / pinch.distance : pinch.factor;
    const double factor = std::clamp(wanted, 1.0, pinch.largest);
    if (factor <= 1.0 + kSlack || pinch.box.isEmpty())
        return fitted;
    const double scale = factor / pinch.factor;
    const int width = std::max(1, int(std::lround(pinch.box.width() * scale)));
    const int height = std::max(1, int(std::lround(pinch.box.height() * scale)));
    // The point of the box under the fingers' middle stays under it.
    const QPointF middle = (a + b) / 2;
    const QPointF offset = QPointF(pinch.box.topLeft()) - pinch.middle;
    const QPointF topLeft(middle.x() + offset.x() * width / pinch.box.width(),
                          middle.y() + offset.y() * height / pinch.box.height());
    return QRect(QPoint(int(std::lround(topLeft.x())), int(std::lround(topLeft.y()))), QSize(width, height));
}

QRect keptInView(const QRect& box, const QRect& picture, const QRect& area, int margin)
{
    const QRect shown = picture.isEmpty() ? QRect(QPoint(0, 0), box.size()) : picture;
    const QPoint at = shown.topLeft() + box.topLeft();
    const int x = keptStart(at.x(), shown.width(), area.left(), area.width(), margin);
    const int y = keptStart(at.y(), shown.height(), area.top(), area.height(), margin);
    return box.translated(x - at.x(), y - at.y());
}

} // namespace touch
