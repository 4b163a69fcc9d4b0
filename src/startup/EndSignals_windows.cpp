// Being ended on Windows: WM_ENDSESSION at a log-out or shutdown, and a
// WM_DESTROY of the main window that Qt did not ask for, both seen by a
// native event filter before Qt's own handling.

#include "startup/EndSignals.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <windows.h>

struct EndSignals::Platform : QAbstractNativeEventFilter {
    explicit Platform(EndSignals& watcher) : owner(watcher) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const auto* msg = static_cast<const MSG*>(message);
        switch (msg->message) {
        case WM_ENDSESSION:
            // Sent to each top-level window; false when the end was called
            // off. Once the message is answered the system may end the
            // process at any moment, so the program ends here and now.
            if (msg->wParam)
                owner.request();
            break;
        case WM_DESTROY:
            if (owner.m_window && msg->hwnd == reinterpret_cast<HWND>(owner.m_window->internalWinId()))
                owner.windowWentAway(reinterpret_cast<quintptr>(msg->hwnd));
            break;
        default:
            break;
        }
        return false; // Qt answers the messages as it would
    }

    EndSignals& owner;
};

EndSignals::EndSignals(QWidget& window, QObject* parent)
    : QObject(parent), m_window(&window), m_platform(std::make_unique<Platform>(*this))
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installNativeEventFilter(m_platform.get());
}

EndSignals::~EndSignals()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(m_platform.get());
}
