#include "shell/MainWindow.h"
#include "startup/Launch.h"
#include "startup/SingleInstance.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    if (const auto code = launch::answerWithoutWindow(argc, argv))
        return *code;

    QApplication app(argc, argv);
    std::unique_ptr<SingleInstance> instance;
    launch::CommandLine line;
    if (const auto code =
            launch::settle(QCoreApplication::arguments(), QCoreApplication::applicationDirPath(), instance, &line))
        return *code;
    prepareApplication(app);

    MainWindow window;
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &window,
                     [&window](const QStringList& request) { launch::carryOut(launch::parse(request), window); });
    window.startUp();
    showCentred(window);
    if (line.draw)
        QTimer::singleShot(0, &window, [&window, line] { launch::carryOut(line, window); });
    return app.exec();
}
