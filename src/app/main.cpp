/*
 * Prepares the application, records the executable's folder, starts and centres the main window,
 * runs the event loop.
 */
#include "app/AppState.h"
#include "app/MainWindow.h"
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    prepareApplication(app);
    setRunDirectory(QCoreApplication::applicationDirPath());

    MainWindow window;
    window.startUp();
    showCentred(window);
    return app.exec();
}
