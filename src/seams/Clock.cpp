#include "seams/Clock.h"

#include <QElapsedTimer>

namespace {
Clock g_realClock;
Clock* g_clock = &g_realClock;

const QElapsedTimer& processTimer()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
} // namespace

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

quint32 Clock::tickCount() const
{
    // Milliseconds since the monotonic clock's reference (system start), as
    // the draw's seed expects; wraps at 32 bits.
    QElapsedTimer timer;
    timer.start();
    return static_cast<quint32>(timer.msecsSinceReference());
}

qint64 Clock::monotonicMs() const
{
    return processTimer().elapsed();
}

Clock& Clock::instance()
{
    return *g_clock;
}

void Clock::install(Clock* clock)
{
    g_clock = clock ? clock : &g_realClock;
}
