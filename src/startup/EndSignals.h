#pragma once
// Being ended from outside the window: on Linux a signal (SIGTERM at a
// log-out, a shutdown or a kill, SIGHUP when the terminal goes, SIGINT for
// Ctrl+C), on Windows the end of the session; and on both the main window's
// native window destroyed by another program, which would leave the process
// running without a window and holding the one-running-copy lock. Each comes
// once as endRequested, which the program answers as it answers its close
// mark (×), so the drawn question's line and the waiting lines of the record
// are written before the process goes.
//
// What differs between systems lives in EndSignals_posix.cpp and
// EndSignals_windows.cpp, one of which the build takes.

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

class EndSignals : public QObject {
    Q_OBJECT
public:
    // From now on, for the whole process; the window's native window is
    // watched while the window lives.
    explicit EndSignals(QWidget& window, QObject* parent = nullptr);
    ~EndSignals() override;

    // Whether the end was asked for: one asked before the application's
    // event loop runs ends the run before it starts.
    bool requested() const { return m_requested; }

signals:
    // Once. At the end of a Windows session it is emitted inside the system's
    // message, and the system may end the process as soon as the handlers
    // return: they connect directly and finish their writing.
    void endRequested();

private:
    void request();
    // The native window the watch saw go: from outside when the window still
    // has it as its own once Qt has finished whatever it was doing.
    void windowWentAway(quintptr nativeWindow);

    struct Platform;
    QPointer<QWidget> m_window;
    bool m_requested = false;
    std::unique_ptr<Platform> m_platform;
};
