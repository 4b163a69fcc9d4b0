// The floor for start-up and memory: a bare Qt Widgets program of the same
// build showing an empty 1024x720 frameless window, centred as the
// application's is. Prints the time of its first painted frame and its peak
// memory, then quits.

#include "BenchCommon.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QByteArray stages = " stage_app_ns=" + QByteArray::number(bench::monotonicNs());
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(1024, 720);
    bench::FirstPaint painted(&window, [&app, &stages] {
        bench::printChildReport(bench::monotonicNs(), bench::peakResidentKb(), stages);
        app.quit();
    });
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window.move(area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2);
    }
    window.show();
    return app.exec();
}
