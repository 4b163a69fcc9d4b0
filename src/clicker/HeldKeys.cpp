#include "clicker/HeldKeys.h"

namespace clicker {

bool HeldKeys::press(int key, quint64 time, bool autoRepeat)
{
    State& state = m_keys[key];
    // X11 times are 32-bit milliseconds that wrap; a press seemingly before
    // its release (another clock, or a wrap) is far off, so a new press.
    const bool soonAfterRelease = time != 0 && state.releasedAt != 0 && quint32(time - state.releasedAt) < kRepeatGapMs;
    const bool held = autoRepeat || state.down || soonAfterRelease;
    state.down = true;
    return !held;
}

void HeldKeys::release(int key, quint64 time)
{
    State& state = m_keys[key];
    state.down = false;
    state.releasedAt = time;
}

} // namespace clicker
