#pragma once
// Arithmetic of the drawn-question viewer, without widgets: the clock text
// and where each control goes in the two layouts.

#include <QRect>
#include <QString>

namespace viewer {

// hh:mm:ss of elapsed seconds; whole days are dropped (25 h reads 01:00:00).
QString formatElapsed(qint64 seconds);

struct ClockLook {
    QSize size;    // of the clock label
    int pointSize; // of its font
};

struct Layout {
    QRect window; // in screen coordinates
    QRect frame;  // the rest relative to the window
    QRect titleBar;
    QRect picture;
    QRect closeButton;
    QRect minimizeButton;
    QRect toggleButton;
    QRect toggleLink;
    QRect clock;
    int clockPointSize = 0;
};

// Sizes of the controls that keep their size in both layouts.
struct ControlSizes {
    QSize closeButton{60, 36};
    QSize minimizeButton{60, 24};
    QSize toggleButton{60, 24};
    QSize toggleLink{50, 30};
    int titleBarHeight = 36;
};

// Covers the screen. A clock shrunk by the windowed layout (its font below
// the initial size) is doubled back.
Layout fullScreenLayout(const QRect& screen, const ClockLook& clock, int initialClockPointSize,
                        const ControlSizes& sizes = ControlSizes());
// Half the screen in each direction, centred; the clock is halved.
Layout windowedLayout(const QRect& screen, const ClockLook& clock, const ControlSizes& sizes = ControlSizes());

} // namespace viewer
