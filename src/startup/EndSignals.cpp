#include "startup/EndSignals.h"

#include <QWidget>

void EndSignals::request()
{
    if (m_requested)
        return;
    m_requested = true;
    emit endRequested();
}

void EndSignals::windowWentAway(quintptr nativeWindow)
{
    // Qt destroys native windows of its own too (to make one anew, at the
    // end); once it has, the window no longer names the one that went.
    QMetaObject::invokeMethod(
        this,
        [this, nativeWindow] {
            if (m_window && m_window->internalWinId() == nativeWindow)
                request();
        },
        Qt::QueuedConnection);
}
