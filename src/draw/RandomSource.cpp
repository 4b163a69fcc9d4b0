/*
 * Runs the draw's linear congruential generator, multiplier 214013 and increment 2531011, keeping
 * 15 bits per step.
 */
#include "draw/RandomSource.h"

#include "seams/Clock.h"

void RandomSource::seedRandom()
{
    const quint32 seed = Clock::instance().tickCount() + quint32(m_seedOffset);
    m_seedOffset = qint32(quint32(m_seedOffset) + seed % 256 + 100);
    m_state = seed;
}

int RandomSource::next()
{
    m_state = m_state * 214013u + 2531011u;
    return int((m_state >> 16) & 0x7fff);
}

int RandomSource::randomBetween(int low, int high)
{
    low = qMax(low, 0);
    high = qMax(high, 0);
    if (low > high)
        qSwap(low, high);
    if (low == high)
        return low;
    const qint64 range = qint64(high) - low;
    // Example: low 1 and high 10 give range 9, so next() % 10 in 0..9 yields 1..10.
    return int(low + next() % (range + 1));
}

RandomSource& randomSource()
{
    static RandomSource source;
    return source;
}
