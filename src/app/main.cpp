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
    fonts.matchFaces({QStringLiteral("微软雅黑"), QStringLiteral("新宋体")});
    setRunDirectory(QCoreApplication::applicationDirPath());

    MainWindow window;
    window.startUp();
    fonts.wait();
    showCentred(window);
    return app.exec();
}
