/*
 * Keeps the floating button docked to an edge. snap picks the available area nearest the button's
 * centre and docks it to the nearer side through docked and clampInto. placeOf and placeFrom
 * convert between a rectangle and a Place, which holds a side and a centre height fraction, and
 * refit chooses snap or placeOf after a screen change. cardBeside puts the card next to the button
 * using the same clamping. keptPlace and keepPlace read and write the Place under three
 * user-setting keys.
 */
#include "floating/FloatPlacement.h"

#include "base/Screens.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace floatplace {
namespace {
const QString kScreenKey = QStringLiteral("floating/screen");
const QString kSideKey = QStringLiteral("floating/side");
const QString kHeightKey = QStringLiteral("floating/height");

// The left end of a span of length inside [low, low + room): a span longer
// than the room starts at low, so its start (a title, a top) stays inside.
int clampInto(int start, int length, int low, int room)
{
    // Example with low 0 and room 1000: start 950 and length 100 give min(950, 900) = 900; length
    // 1200 gives min(950, -200) = -200, raised to 0.
    return std::max(low, std::min(start, low + room - length));
}

// Squared distance from point to the nearest pixel of area.
qint64 distanceTo(const QPoint& point, const QRect& area)
{
    // QRect's right() is left + width - 1, so a point inside gives 0; x 1950 against an area
    // spanning 0 to 1919 gives dx 31.
    const qint64 dx = point.x() < area.left() ? area.left() - point.x() : std::max(0, point.x() - area.right());
    const qint64 dy = point.y() < area.top() ? area.top() - point.y() : std::max(0, point.y() - area.bottom());
    return dx * dx + dy * dy;
}

Side nearerSide(const QRect& button, const QRect& area)
{
    // Compared doubled, so that an odd width has no rounding in the middle.
    const int centreTwice = button.left() + button.right();
    // Button from 100 to 159 gives 259 against 1919 for an area from 0 to 1919, so Left; a centre
    // exactly at the middle goes Right.
    return centreTwice < area.left() + area.right() ? Side::Left : Side::Right;
}

QRect docked(Side side, int top, const QSize& size, const QRect& area)
{
    // Right side: flush with the edge, 1920 - 60 = 1860 for a 60-wide button on a 1920 area; a
    // wider button is clamped to start at the left.
    const int x = side == Side::Left
                      ? area.left()
                      : clampInto(area.right() + 1 - size.width(), size.width(), area.left(), area.width());
    return QRect(QPoint(x, clampInto(top, size.height(), area.top(), area.height())), size);
}
} // namespace

QRect snap(const QRect& button, const QList<QRect>& availableAreas, int primaryIndex)
{
    if (availableAreas.isEmpty())
        return button;
    const QPoint centre = button.center();
    int chosen = -1;
    qint64 best = std::numeric_limits<qint64>::max();
    // The primary first, so that it wins a tie.
    QList<int> order{std::clamp(primaryIndex, 0, int(availableAreas.size()) - 1)};
    for (int i = 0; i < availableAreas.size(); ++i)
        if (i != order.first())
            order.append(i);
    for (int i : order) {
        const qint64 d = distanceTo(centre, availableAreas[i]);
        // Strict less-than keeps the earlier area on a tie, which is why the primary comes first.
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    const QRect& area = availableAreas[chosen];
    return docked(nearerSide(button, area), button.top(), button.size(), area);
}

QRect placeOf(const Place& place, const QSize& size, const QRect& area)
{
    // Non-finite heights fall back to 2/3. Example: area top 0, height 1040 gives centre 693, so a
    // 60-high button gets top 663.
    const double height = std::isfinite(place.height) ? std::clamp(place.height, 0.0, 1.0) : 2.0 / 3;
    // Rounded, so that a kept place comes back to the same pixel.
    const int centreY = area.top() + int(std::lround(height * area.height()));
    return docked(place.side, centreY - size.height() / 2, size, area);
}

QRect refit(const QRect& button, const Place& place, const QList<QRect>& screens, const QList<QRect>& areas,
            int primaryIndex)
{
    if (areas.isEmpty())
        return button;
    const QPoint centre = button.center();
    // Whole geometries are tested, so a centre over a task bar still counts as on its screen.
    if (std::any_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.contains(centre); }))
        return snap(button, areas, primaryIndex);
    return placeOf(place, button.size(), areas[std::clamp(primaryIndex, 0, int(areas.size()) - 1)]);
}

Place placeFrom(const QRect& button, const QRect& area, const QString& screen)
{
    Place place;
    place.screen = screen;
    place.side = nearerSide(button, area);
    const int centreY = button.top() + button.height() / 2;
    // A zero-height area would divide by zero, so the default 2/3 is used instead.
    place.height = area.height() > 0 ? std::clamp(double(centreY - area.top()) / area.height(), 0.0, 1.0) : 2.0 / 3;
    return place;
}

QRect cardBeside(const QRect& button, const QSize& card, const QRect& area)
{
    if (button.isEmpty())
        return QRect(screens::centredIn(card, area), card);
    constexpr int kGap = 8;
    // Docked left, the card goes right of the button, 8 pixels away: right edge 59 gives x 68.
    // Docked right: left edge 1860 gives 1860 - 8 - 260 = 1592.
    const int x =
        nearerSide(button, area) == Side::Left ? button.right() + 1 + kGap : button.left() - kGap - card.width();
    // Button top 600, height 60, card height 150 gives 600 + (-90) / 2 = 555.
    const int y = button.top() + (button.height() - card.height()) / 2;
    return QRect(QPoint(clampInto(x, card.width(), area.left(), area.width()),
                        clampInto(y, card.height(), area.top(), area.height())),
                 card);
}

Place keptPlace()
{
    Place place;
    place.screen = screens::userSetting(kScreenKey).toString();
    // Anything but "left", a missing value included, reads as Right.
    place.side = screens::userSetting(kSideKey).toString() == QLatin1String("left") ? Side::Left : Side::Right;
    bool ok = false;
    const double height = screens::userSetting(kHeightKey).toDouble(&ok);
    // Only a number in [0, 1] replaces the default 2/3.
    if (ok && std::isfinite(height) && height >= 0 && height <= 1)
        place.height = height;
    return place;
}

bool keepPlace(const Place& place, QString* problem)
{
    return screens::setUserSettings(
        {{kScreenKey, place.screen},
         {kSideKey, place.side == Side::Left ? QStringLiteral("left") : QStringLiteral("right")},
         {kHeightKey, place.height}},
        problem);
}

} // namespace floatplace
