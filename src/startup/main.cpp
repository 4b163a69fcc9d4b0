#include "base/Screens.h"
#include "db/Database.h"
#include "shell/MainWindow.h"
#include "startup/EndSignals.h"
#include "startup/Launch.h"
#include "startup/ProcessEnd.h"
#include "startup/SingleInstance.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QTimer>

namespace {
// The windowed run. What it holds goes when it returns, in a fixed order:
// the window (its pages join their decoding threads and write the record),
// the database connection, the one-running-copy lock and socket, then the
// application with Qt's own thread pools. No thread of the program is left.
int runWindowed(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::unique_ptr<SingleInstance> instance;
    launch::CommandLine line;
    if (const auto code =
            launch::settle(QCoreApplication::arguments(), QCoreApplication::applicationDirPath(), instance, &line))
        return *code;
    prepareApplication(app);

    struct CloseDatabase {
        ~CloseDatabase() { db::closeAll(); }
    } closeDatabase; // once the window has gone
    MainWindow window;
    // Ended from outside (a log-out, a kill, the window destroyed) as by ×.
    EndSignals ends(window);
    QObject::connect(&ends, &EndSignals::endRequested, &window, &MainWindow::closeProgram, Qt::DirectConnection);
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &window,
                     [&window](const QStringList& request) { launch::carryOut(launch::parse(request), window); });
    window.startUp();
    // Asked during a box of the start, before the loop that would have ended.
    if (ends.requested())
        return 0;
    // Started for the floating button alone (at log-on, or from a slide's
    // link), the main window stays out of sight until asked for.
    if (!line.floatButton)
        showCentred(window);
    if (line.floatButton || screens::floatingButtonShown())
        window.showFloatingButton();
    // Once the window is up: a draw, or the question about a 题库包.
    if (line.draw || !line.openBank.isEmpty())
        QTimer::singleShot(0, &window, [&window, line] { launch::carryOut(line, window); });
    return app.exec();
}
} // namespace

int main(int argc, char* argv[])
{
    if (const auto code = launch::answerWithoutWindow(argc, argv))
        return *code;
    endProcess(runWindowed(argc, argv));
}
