// Being ended on Unix: the signals go through a pipe to the event loop (a
// signal handler may do little more than write), and the main window's X
// window is watched for its DestroyNotify.

#include "startup/EndSignals.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Made once and kept for the life of the process: a handler may still write
// while the program ends.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_received{0};

extern "C" void onEndSignal(int number)
{
    // A second signal while the first is being answered ends the process as
    // if nothing handled it: a program stuck in its end can still be stopped.
    if (g_received.fetch_add(1) > 0) {
        std::signal(number, SIG_DFL);
        std::raise(number); // delivered when this handler returns
        return;
    }
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// The X protocol's DestroyNotify event, as xcb hands it to native filters.
constexpr std::uint8_t kDestroyNotify = 17;
struct DestroyNotifyEvent {
    std::uint8_t responseType; // the top bit marks an event another client sent
    std::uint8_t pad;
    std::uint16_t sequence;
    std::uint32_t event;
    std::uint32_t window;
};
} // namespace

struct EndSignals::Platform : QAbstractNativeEventFilter {
    explicit Platform(EndSignals& watcher) : owner(watcher) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !owner.m_window)
            return false;
        const auto* event = static_cast<const DestroyNotifyEvent*>(message);
        const quintptr watched = owner.m_window->internalWinId();
        if ((event->responseType & 0x7f) == kDestroyNotify && watched != 0 && event->window == watched)
            owner.windowWentAway(watched);
        return false;
    }

    EndSignals& owner;
    QSocketNotifier* notifier = nullptr;
};

EndSignals::EndSignals(QWidget& window, QObject* parent)
    : QObject(parent), m_window(&window), m_platform(std::make_unique<Platform>(*this))
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
    } else {
        m_platform->notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_platform->notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
            }
            request();
        });
        struct sigaction action = {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        // The program's own waits (a file's write, a lock) go on as if
        // nothing came; the loop takes the signal up.
        action.sa_flags = SA_RESTART;
        for (const int number : kEndSignals) {
            // A signal ignored by whoever started the program (nohup) stays ignored.
            struct sigaction before = {};
            if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            ::sigaction(number, &action, nullptr);
        }
    }
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installNativeEventFilter(m_platform.get());
}

EndSignals::~EndSignals()
{
    // The handlers stay: a signal that comes while the program ends finds
    // the end under way already, and a second one still ends the process.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(m_platform.get());
}
