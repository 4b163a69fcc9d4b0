#include "startup/Launch.h"
#include "app/MainWindow.h"
#include "startup/SingleInstance.h"
#include "startup/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (const auto code = launch::answerWithoutWindow(argc, argv))
        return *code;

    QApplication app(argc, argv);
    std::unique_ptr<SingleInstance> instance;
    if (const auto code =
            launch::settle(QCoreApplication::arguments(), QCoreApplication::applicationDirPath(), instance))
        return *code;
    prepareApplication(app);

    MainWindow window;
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &window, &MainWindow::bringToFront);
    window.startUp();
    showCentred(window);
    return app.exec();
}
