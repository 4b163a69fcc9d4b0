// The floor for start-up and memory: a bare Qt Widgets program of the same
// build showing a 1024x720 frameless window, centred as the application's
// is, that paints one line of Chinese text in the design's face and size:
// finding and loading a CJK face is part of any Chinese window's start-up.
// Prints the time of its first painted frame and its peak memory, then quits.

#include "BenchCommon.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {
class TextWindow : public QWidget {
public:
    TextWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont face(QStringLiteral("微软雅黑"));
        face.setPixelSize(13);
        painter.setFont(face);
        painter.drawText(QRect(0, 0, width(), 40), Qt::AlignCenter, QStringLiteral("课堂抽题：随机抽取一道题目"));
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QByteArray stages = " stage_app_ns=" + QByteArray::number(bench::monotonicNs());
    TextWindow window;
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
