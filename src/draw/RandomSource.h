#pragma once
// The draw's own random numbers: a linear congruential generator seeded from
// the millisecond tick count. Nothing else in the program draws from it.

#include <QtGlobal>

class RandomSource {
public:
    // seed := tick count + seedOffset (32-bit wrap); the offset then moves on
    // by (seed mod 256) + 100, so two seedings in one tick still differ.
    void seedRandom();
    // A number from low to high inclusive. Negative bounds count as 0, and
    // swapped bounds are put right. Equal bounds do not advance the generator.
    int randomBetween(int low, int high);

    // The generator itself: advances the state, gives bits 16..30 (0..32767).
    int next();

    // For tests: start from a known offset and state.
    void setSeedOffset(qint32 offset) { m_seedOffset = offset; }
    qint32 seedOffset() const { return m_seedOffset; }
    void setState(quint32 state) { m_state = state; }
    quint32 state() const { return m_state; }

private:
    qint32 m_seedOffset = 0;
    quint32 m_state = 0;
};

// The one random source of the run.
RandomSource& randomSource();
