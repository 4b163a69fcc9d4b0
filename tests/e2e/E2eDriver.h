#pragma once
// Drives the real executable from a temporary run directory: starts it,
// finds its windows by title, clicks and types through xdotool (real X input
// events), looks at the screen and reads the database file it wrote.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class E2eApp {
public:
    E2eApp();
    ~E2eApp();

    QString runDir() const { return m_dir.path(); }
    QString dbPath() const { return m_dir.filePath(QStringLiteral("tiku.mdb")); }

    // Launches with the given arguments and waits for the window "vurozo".
    bool start(const QStringList& args = {});
    // Launches and waits for the first window titled title instead (the
    // floating button of tarvin --float); mainWindow() stays empty.
    bool startFor(const QString& title, const QStringList& args);
    // Another start of the same program (the same data folder) beside the
    // running one; its exit code, or -1 when it did not end in time.
    int startAgain(const QStringList& args, int timeoutMs = 30000) const;
    // The X window that has the focus, as the window manager tells it.
    static QString activeWindow();
    QString mainWindow() const { return m_window; } // X window id
    static QRect geometry(const QString& window);
    // Waits for a window whose title is exactly title; empty when none came.
    QString waitForWindow(const QString& title, int timeoutMs = 15000) const;
    bool waitForWindowGone(const QString& title, int timeoutMs = 15000) const;

    // Clicks at a point relative to the main window's top left corner.
    void click(const QPoint& pos) const;
    static void clickIn(const QString& window, const QPoint& pos);
    void key(const QString& keyName) const; // xdotool key names: Escape, Left, Return
    void typeText(const QString& text) const;
    static QImage grab(const QRect& rect); // part of the screen, in screen coordinates

    // Sends the running program a signal, as a log-out or kill does.
    void sendSignal(int number) const;
    // Destroys an X window as another client can, behind its program's back.
    static bool destroyWindow(const QString& window);
    // The screen less the panels, as the window manager publishes it
    // (_NET_WORKAREA); empty without one.
    static QRect workArea();

    // Ends when the process exits; false on timeout.
    bool waitForExit(int timeoutMs = 15000);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    QList<QStringList> rows(const QString& sql) const;
    // Two subjects, 语文 and 数学, with three questions each and their pictures.
    bool addTwoSubjects() const;
    // The labels of the questions marked used, in the bank's order.
    QStringList usedLabels() const;
    // The record of draws' lines, without the column names.
    QStringList recordLines() const;
    // Runs SQL on the database file, beside the program's own connection.
    bool exec(const QString& sql) const;

    static QString xdotool(const QStringList& args, int timeoutMs = 10000);
    static void settle(int ms = 300);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_window;
};

// True when most pixels of the image have the same colour.
bool mostlyUniform(const QImage& image);

// Ends a helper program the test started: asked first, killed if it stays.
void endHelper(QProcess& process);

// A window manager (openbox) for a whole test: focus moves only under one.
class WindowManager {
public:
    ~WindowManager();
    bool start();

private:
    QTemporaryDir m_cache;
    QProcess m_process;
};

// A task bar along the bottom of the screen that reserves its height (tint2),
// as Windows' task bar does; needs a window manager to take its place.
class Panel {
public:
    ~Panel();
    bool start(int height);

private:
    QTemporaryDir m_home;
    QProcess m_process;
};
