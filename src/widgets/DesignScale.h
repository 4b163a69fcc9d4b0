#pragma once
// Draws a window laid out in fixed design pixels smaller, as one piece, for a
// screen whose free area is smaller than the design (a laptop at 150%, a
// whiteboard PC at 175% with its task bar). Every control's place and every
// text's size are scaled by one factor from the numbers the window was built
// with, so texts are laid out at the screen's own pixels (sharp, not a
// shrunken bitmap) and a click lands on the control drawn under it.
//
// A widget's design place and font are taken the first time it is scaled;
// widgets built later (pages made on first use) are scaled when handed over.
// Other windows (message boxes, full-screen viewers) are left alone; so are
// the parts Qt places itself (inside lists, combo boxes, layouts).

#include <QRect>
#include <QSize>

class QFont;
class QWidget;

namespace designscale {

// The factor that fits design into available: at most 1 (never drawn larger
// than designed), 1 for an empty area.
double fitFactor(const QSize& design, const QSize& available);
// A design rectangle at factor: edges rounded, so neighbours stay neighbours.
QRect scaled(const QRect& design, double factor);
QSize scaled(const QSize& design, double factor);
// A design font at factor. Pixel sizes are rounded down, so a text never
// grows past the box cut for it.
QFont scaled(const QFont& design, double factor);

// Scales widget and what it holds to factor from their design numbers. For a
// window, its own size is left to it (it knows its design size) and the
// factor is kept as the window's.
void apply(QWidget* widget, double factor);
// The factor last applied to widget's window; 1 before any.
double factorOf(const QWidget* widget);

} // namespace designscale
