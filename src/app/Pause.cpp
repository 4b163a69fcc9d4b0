#include "app/Pause.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

void pauseProcessingEvents(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        const qint64 left = deadline.remainingTime();
        // WaitForMoreEvents blocks in the event dispatcher until an event
        // arrives or the wait times out, so the processor stays idle.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        static_cast<int>(qMax<qint64>(1, left)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
