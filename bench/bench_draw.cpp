// Two costs of drawing a question, each against its own yardstick in the same
// run: showing a 6000x4000 photo in the full-screen viewer against a full
// decode of it, and the processor time of a draw against its wall time (the
// animation waits between frames; it must not spin). Prints times and ratios.
#include "app/AppState.h"
#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "db/Database.h"
#include "draw/DrawPage.h"
#include "draw/PictureBox.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
// Rounds per bestOf; this version has no preparation step, so each round repeats the same work on
// the same input.
constexpr int kRounds = 5;

double bestOf(const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// A photo-like picture: smooth gradients with noise, so it compresses like one.
QByteArray photoJpeg(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed produces the same picture, and so the same JPEG bytes, on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Noise from 0 to 23 is added to red and green and wrapped by & 255; e.g. at x = 240
            // with noise 5, red is 240/24 + 5 = 15.
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x / 24 + noise) & 255, (y / 16 + noise) & 255, ((x + y) / 40) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saved at quality 90 into memory, so both decodes below read the same bytes and no disk is
    // involved.
    image.save(&buffer, "JPG", 90);
    return bytes;
}

void benchPicture()
{
    const QByteArray bytes = photoJpeg(QSize(6000, 4000));
    const double full = bestOf([&] {
        // A new buffer and reader in each round, so every round decodes from the start of the
        // data.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Storing into a volatile keeps the result in use, so the decode cannot be removed as dead
        // code.
        volatile bool ok = !reader.read().isNull();
        (void)ok;
    });
    const double shown = bestOf([&] {
        // The same bytes, decoded for the 1364x730 box; a ratio below 1 means showing the photo
        // costs less than a full decode of it.
        volatile bool ok = !picture::decode(bytes, QSize(1364, 730)).isNull();
        (void)ok;
    });
    std::printf("6000x4000 JPEG (%.1f MB): full decode %.1f ms, shown at 1364x730 %.1f ms, ratio %.2f\n",
                bytes.size() / 1e6, full, shown, shown / full);
}

void benchDraw()
{
    QTemporaryDir dir;
    setRunDirectory(dir.path());
    db::setSessionPath(appState().dbPath);
    db::writeDatabaseTemplate(appState().dbPath);
    dialogs::setScripted(true);
    db::openSession();
    db::connection().executeSql(QStringLiteral("insert into kemu (name) values ('语文')"));
    // Forty questions, 语文01 to 语文40, all in the one subject, with %1 padded to two digits; the
    // picture paths are only text, and no pictures are written for them.
    for (int i = 1; i <= 40; ++i)
        db::connection().executeSql(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing) values "
                                                   "('语文','语文%1','%1','题库\\语文%1.jpg')")
                                        .arg(i, 2, 10, QLatin1Char('0')));
    db::closeAll();

    MainWindow window;
    window.startUp();
    window.show();
    DrawPage* page = window.drawPage();
    page->enter();
    double wall = 0;
    double cpu = 0;
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer timer;
        timer.start();
        // std::clock counts this process's processor time, so a cpu / wall ratio near 1 would mean
        // the animation spins, and one near 0 means it waits.
        const std::clock_t startCpu = std::clock();
        page->startDraw();
        cpu += double(std::clock() - startCpu) * 1000.0 / CLOCKS_PER_SEC;
        wall += double(timer.nsecsElapsed()) / 1e6;
        page->restoreDraw();
    }
    // The printed times are averages over the two runs; the ratio is taken from the sums, where
    // the halving cancels out.
    std::printf("draw animation: wall %.0f ms, processor %.0f ms, ratio %.3f\n", wall / 2, cpu / 2, cpu / wall);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchPicture();
    benchDraw();
    return 0;
}
