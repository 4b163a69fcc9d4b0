#include "seams/Pause.h"

#include <QEventLoop>
#include <QTimer>

void pauseProcessingEvents(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // A local loop blocks in the event dispatcher until an event or the timer
    // arrives, so the processor stays idle. (processEvents with a time limit
    // drops WaitForMoreEvents and would spin.)
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
