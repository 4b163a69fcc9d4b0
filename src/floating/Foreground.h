#pragma once
// Which window has the keyboard, across programs: the draw card takes it
// from the slide show so that a clicker reaches the card, and gives it back
// when it closes, or the clicker's next key would land nowhere. One file per
// system: X11 through xcb, Windows through its foreground window.

#include <QtGlobal>
#include <Qt>

namespace foreground {

using Handle = quintptr;

// The window that has the keyboard now (another program's too); 0 when it
// cannot be known (Wayland, offscreen, no window).
Handle active();
// Gives the keyboard to window again if it still exists; false when it could
// not (0, gone, or no way on this platform).
bool giveBack(Handle window);

// The flags that keep a top-level window above a full-screen slide show on
// this system, added to Qt::WindowStaysOnTopHint.
Qt::WindowFlags aboveFullScreen();

} // namespace foreground
