#pragma once
// Tells a key's new press from the repeats of a key held down. Qt's repeat
// flag alone is not enough: under X11 a held key arrives as release+press
// pairs, and Qt flags only the pairs it happens to find queued together.
// The pairs carry the server's time of one repeat, so a press that follows
// its own release within a few milliseconds is a repeat; no hand lets go
// and presses again that fast.

#include <QHash>
#include <QtGlobal>

namespace clicker {

class HeldKeys {
public:
    // Releases closer than this to the next press of the key are the
    // server's repeats.
    static constexpr quint32 kRepeatGapMs = 10;

    // Records a press of key (a Qt::Key) at time, the event's timestamp in
    // milliseconds (0: not known, as for a synthesized event). True when it
    // begins a new press; false when it continues one: flagged as a repeat,
    // with the key not released since its last press, or soon after its
    // release.
    bool press(int key, quint64 time, bool autoRepeat);
    void release(int key, quint64 time);
    // The keyboard went to another program: releases made there are never
    // seen, so no key may stay down. A key still held when the keyboard
    // comes back repeats as release+press pairs, which still count as held.
    void forgetAll() { m_keys.clear(); }

private:
    struct State {
        bool down = false;
        quint64 releasedAt = 0; // 0: no release seen, or its time unknown
    };
    QHash<int, State> m_keys;
};

} // namespace clicker
