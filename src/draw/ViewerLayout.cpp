/*
 * Computes the viewer's layout and its clock text. formatElapsed turns seconds into hh:mm:ss. The
 * two layout functions choose the window rectangle and the clock's size, and place() then sets
 * every control in that window's coordinates.
 */
#include "draw/ViewerLayout.h"

#include "base/TextConventions.h"

namespace viewer {

QString formatElapsed(qint64 t)
{
    // Example: t = 90061 gives 1501 minutes and 1 second, then 25 hours and 1 minute; hours wrap
    // to 1, so "01:01:01".
    const qint64 seconds = t % 60;
    qint64 minutes = 0;
    qint64 hours = 0;
    if (t >= 60)
        minutes = t / 60;
    if (minutes >= 60) {
        hours = minutes / 60;
        minutes %= 60;
    }
    if (hours >= 24)
        hours %= 24;
    return text::padWithZeros(text::decimalText(hours), 2) + QLatin1Char(':') +
           text::padWithZeros(text::decimalText(minutes), 2) + QLatin1Char(':') +
           text::padWithZeros(text::decimalText(seconds), 2);
}

namespace {
// The placement both layouts share, for a window of size w x h.
Layout place(const QRect& window, const ClockLook& clock, const ControlSizes& s)
{
    const int w = window.width();
    const int h = window.height();
    Layout l;
    l.window = window;
    // The close button sits at the bottom right, 1 pixel above the bottom edge; the toggle link
    // sits at the top right, 1 pixel down.
    l.closeButton = QRect(QPoint(w - s.closeButton.width(), h - s.closeButton.height() - 1), s.closeButton);
    l.toggleLink = QRect(QPoint(w - s.toggleLink.width(), 1), s.toggleLink);
    l.clock = QRect(QPoint(0, s.titleBarHeight), clock.size);
    l.clockPointSize = clock.pointSize;
    l.minimizeButton = QRect(QPoint(1, h - s.minimizeButton.height() - 1), s.minimizeButton);
    l.toggleButton =
        QRect(QPoint(l.minimizeButton.left() + s.minimizeButton.width() + 1, h - s.toggleButton.height() - 1),
              s.toggleButton);
    l.titleBar = QRect(0, 0, w, s.titleBarHeight);
    l.frame = QRect(0, 0, w, h);
    // The picture leaves a 1-pixel frame on each side and starts below the title bar.
    l.picture = QRect(1, s.titleBarHeight, w - 2, h - s.titleBarHeight - 2);
    return l;
}
} // namespace

Layout fullScreenLayout(const QRect& screen, const ClockLook& clock, int initialClockPointSize,
                        const ControlSizes& sizes)
{
    ClockLook look = clock;
    // The clock is doubled once when smaller than its initial size: a windowed layout's 24 halved
    // to 12 comes back as 24.
    if (look.pointSize < initialClockPointSize) {
        look.pointSize *= 2;
        look.size *= 2;
    }
    return place(screen, look, sizes);
}

Layout windowedLayout(const QRect& screen, const ClockLook& clock, const ControlSizes& sizes)
{
    const int w = screen.width() / 2;
    const int h = screen.height() / 2;
    // Half the screen, centred: 1920×1080 gives 960×540 at 480 and 270 from the screen's top left.
    const QRect window(screen.left() + w / 2, screen.top() + h / 2, w, h);
    const ClockLook look{QSize(clock.size.width() / 2, clock.size.height() / 2), clock.pointSize / 2};
    return place(window, look, sizes);
}

} // namespace viewer
