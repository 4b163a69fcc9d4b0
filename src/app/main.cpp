#include "app/AppState.h"
#include "app/FontWarmUp.h"
#include "app/Startup.h"
#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    FontWarmUp fonts;
    QApplication app(argc, argv);
    prepareApplication(app);
    setRunDirectory(QCoreApplication::applicationDirPath());

    MainWindow window;
    window.startUp();
    fonts.wait();
    showCentred(window);
    return app.exec();
}
