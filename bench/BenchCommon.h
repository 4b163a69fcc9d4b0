#pragma once
// What the suite and the bare Qt floor program share: clocks, the peak
// resident memory, and the report of a window's first painted frame. Header
// only, so the floor program links Qt alone and nothing of the application.

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>

namespace bench {

inline qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline qint64 processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// VmHWM of this process in kB, or -1.
inline qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Calls `after` once the first paint of `widget` has been handled completely:
// the Paint event comes before the children are painted and the frame is
// flushed, so the call is queued behind that work.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> after) : m_widget(widget), m_after(std::move(after))
    {
        widget->installEventFilter(this);
    }

    bool seen() const { return m_seen; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && watched == m_widget && event->type() == QEvent::Paint) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this, [this] { m_after(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_after;
    bool m_seen = false;
};

// The line a child process prints for the suite to read; `stages` adds
// " stage_<name>_ns=<monotonic ns>" fields.
inline void printChildReport(qint64 paintedNs, qint64 peakKb, const QByteArray& stages = QByteArray())
{
    std::printf("BENCH painted_ns=%lld hwm_kb=%lld%s\n", static_cast<long long>(paintedNs),
                static_cast<long long>(peakKb), stages.constData());
    std::fflush(stdout);
}

} // namespace bench
