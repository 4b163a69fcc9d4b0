#pragma once
// Where the floating button stands. It is docked to the left or right edge of
// a screen's available area (never over the task bar, never off a screen),
// and its place is kept per machine beside the screen choice in the user's
// settings, not in the bank: another classroom PC has other screens. The
// arithmetic is pure, so a table of rectangles tests it without screens.

#include <QList>
#include <QRect>
#include <QString>

namespace floatplace {

enum class Side { Left, Right };

struct Place {
    QString screen;          // QScreen::name(); empty or gone: the primary screen
    Side side = Side::Right; // the edge it is docked to
    double height = 2.0 / 3; // the button's centre, as a fraction of the available height
};

// The rectangle a button released at button snaps to: on the screen holding
// its centre (else the nearest one, the primary on a tie), at the nearer
// left or right edge with its outer side touching it, its top and bottom
// inside the available area. A button larger than an area keeps its top
// left corner inside. No areas: button as it is.
QRect snap(const QRect& button, const QList<QRect>& availableAreas, int primaryIndex);

// Where a shown button goes when the screens change: snapped again while its
// centre is still on a screen (screens: their whole geometries, areas: their
// available areas, in the same order); when its screen went away, on the
// primary screen at place's side and height.
QRect refit(const QRect& button, const Place& place, const QList<QRect>& screens, const QList<QRect>& areas,
            int primaryIndex);

// The rectangle of a button of size at place, on the screen whose
// available area is area (the caller resolves the screen's name).
QRect placeOf(const Place& place, const QSize& size, const QRect& area);
// The place a snapped button stands for on the screen named screen.
Place placeFrom(const QRect& button, const QRect& area, const QString& screen);

// The draw card's rectangle: beside button on its inner side (away from
// the edge it is docked to), its middle level with the button's where the
// area allows, inside area; with no button (an empty rectangle), centred
// on area.
QRect cardBeside(const QRect& button, const QSize& card, const QRect& area);

// The kept place; the default one when nothing (or nothing readable) is kept.
Place keptPlace();
// False when the user's settings could not be written, with the file and
// the cause in *problem.
bool keepPlace(const Place& place, QString* problem = nullptr);

} // namespace floatplace
