#include "floating/Foreground.h"

#include <windows.h>

namespace foreground {

Handle active()
{
    return reinterpret_cast<Handle>(GetForegroundWindow());
}

bool giveBack(Handle handle)
{
    const auto window = reinterpret_cast<HWND>(handle);
    // Allowed while this process had the last input: the card that hands
    // the keyboard back was just closed by a key or a tap.
    return window && IsWindow(window) && SetForegroundWindow(window);
}

Qt::WindowFlags aboveFullScreen()
{
    // A topmost tool window stays above a full-screen slide show.
    return {};
}

} // namespace foreground
