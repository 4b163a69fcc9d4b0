#pragma once
// The one seam through which the program reads time, so tests can set it.

#include <QDateTime>
#include <QtGlobal>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;      // local date and time
    virtual quint32 tickCount() const;  // milliseconds since an arbitrary start, wraps
    virtual qint64 monotonicMs() const; // never goes back

    static Clock& instance();
    // Tests install their own clock; nullptr restores the real one. Not owned.
    static void install(Clock* clock);
};

// A clock for tests: time stands still until a test moves it.
class ManualClock : public Clock {
public:
    QDateTime now() const override { return m_now; }
    quint32 tickCount() const override { return m_tick; }
    qint64 monotonicMs() const override { return m_mono; }

    void setNow(const QDateTime& t) { m_now = t; }
    void setTickCount(quint32 t) { m_tick = t; }
    void advance(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_tick += static_cast<quint32>(ms);
        m_mono += ms;
    }

private:
    QDateTime m_now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    quint32 m_tick = 0;
    qint64 m_mono = 0;
};
