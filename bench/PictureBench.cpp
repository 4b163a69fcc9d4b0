// Pictures and the viewer: decoding at display size, the viewer opening, and
// paging in the preview.

#include "Suite.h"
#include "TestSupport.h"

#include "bank/BankPage.h"
#include "bank/PreviewWindow.h"
#include "base/AppState.h"
#include "draw/DrawPage.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "pictures/PicturePath.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>

namespace bench {

// 4. The viewer's picture ready to paint.
void Suite::measurePicture()
{
    progress(QStringLiteral("viewer picture"));
    // The same photo as a phone stores it on its side, with the EXIF
    // orientation that turns it upright: decoded at reduced size, then turned.
    const QString photo = m_photos.value(0);
    // The turned copy is rewritten on every call, and it is written only when the source opens for
    // reading and the copy opens for writing; withOrientation is given the whole source file and
    // the orientation 6.
    const QString turned = runDir(QStringLiteral("photos/turned.jpg"));
    QFile source(photo);
    QFile copy(turned);
    if (source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(withOrientation(source.readAll(), 6));
    copy.close();

    // Upright, on its side, and upright on a 2x screen (the same box in
    // logical pixels covers four times the device pixels).
    enum Variant { Upright, Turned, DoubleDensity };
    // Each variant produces one Figure that is pushed to figures after its loop, whether it was
    // finished or skipped, so each call adds three figures.
    for (const Variant variant : {Upright, Turned, DoubleDensity}) {
        const bool isTurned = variant == Turned;
        const QString path = isTurned ? turned : photo;
        // Only the 2x variant passes a different box: kViewerBox converted by
        // picture::devicePixels at factor 2.0. The note then reports the box in those device
        // pixels.
        const QSize box = variant == DoubleDensity ? picture::devicePixels(kViewerBox, 2.0) : kViewerBox;
        Figure f;
        f.id = isTurned                   ? QStringLiteral("picture_decode_turned")
               : variant == DoubleDensity ? QStringLiteral("picture_decode_2x")
                                          : QStringLiteral("picture_decode");
        f.name = isTurned                   ? QStringLiteral("picture decode at display size, 6000x4000 on its side")
                 : variant == DoubleDensity ? QStringLiteral("picture decode at display size on a 2x screen, 6000x4000")
                                            : QStringLiteral("picture decode alone at display size, 6000x4000");
        f.unit = QStringLiteral("ms");
        // This figure's target is INFINITY, where the paging and viewer figures use 0.5. That
        // matches the word "information" at the start of the note.
        f.target = INFINITY;
        f.note = QStringLiteral("information for the viewer figure: picture::loadForDisplay(path, %1x%2), the "
                                "viewer box on a 1366x768 screen%3, on the calling thread (the viewer gets it decoded "
                                "during the draw animation); floor: djpeg full decode to /dev/null (process wall "
                                "time)")
                     .arg(box.width())
                     .arg(box.height())
                     .arg(variant == DoubleDensity ? QStringLiteral(" at 200% (its device pixels)") : QString());
        if (isTurned)
            f.note += QStringLiteral("; the file has EXIF orientation 6, so it shows 4000x6000");
        // Doubling the box halves the reduction djpeg may take. It is 1/4 for the one-density box
        // and 1/2 for the 2x box, since the larger box needs more pixels.
        const QString scale = variant == DoubleDensity ? QStringLiteral("1/2") : QStringLiteral("1/4");
        f.note += QStringLiteral("; file %1 MB").arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 1);
        std::vector<double> quarters;
        // Run -1 is a warm-up. It is timed and checked like the others, but it only records the
        // decoded size in the note. Runs 0 to 8 push the nine samples.
        for (int run = -1; run < 9; ++run) {
            const qint64 start = monotonicNs();
            const QImage image = picture::loadForDisplay(path, box);
            const qint64 ours = monotonicNs() - start;
            // The floor is taken again on every run, next to our own decode, so both see the file
            // cache in the same state. A negative value is djpegNs reporting a failed djpeg.
            const qint64 floor = djpegNs(path);
            // A failure in any run, the warm-up included, skips the figure and ends its loop. The
            // figure is still pushed below, just without finish.
            if (image.isNull() || floor < 0) {
                f.skip(image.isNull() ? QStringLiteral("not measured: loadForDisplay gave no picture")
                                      : QStringLiteral("not measured: djpeg failed (libjpeg-turbo-progs installed?)"));
                break;
            }
            if (run == -1)
                f.note += QStringLiteral("; decoded to %1x%2").arg(image.width()).arg(image.height());
            // The least a decoder at display size does: libjpeg's own scaled
            // decode, by the largest step that keeps enough pixels.
            const qint64 quarter = runProcess({QStringLiteral("djpeg"), QStringLiteral("-scale"), scale,
                                               QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path});
            if (run >= 0) {
                f.ours.push_back(toMs(ours));
                f.floor.push_back(toMs(floor));
                quarters.push_back(toMs(quarter));
            }
        }
        // Only a figure that was not skipped is finished and gets the djpeg -scale reference, the
        // median of its nine scaled-decode times.
        if (f.reason.isEmpty()) {
            f.finish();
            f.note +=
                QStringLiteral("; reference: djpeg -scale %1 takes %2 ms").arg(scale).arg(median(quarters), 0, 'f', 1);
        }
        figures.push_back(f);
    }
}

// 5. Preview paging: Right arrow to the next picture painted.
void Suite::measurePaging()
{
    progress(QStringLiteral("preview paging"));
    Figure f;
    f.id = QStringLiteral("preview_paging");
    f.name = QStringLiteral("preview paging, Right arrow to next 6000x4000 painted");
    f.unit = QStringLiteral("ms");
    // This figure has a 0.5 target, while the quick figure below has INFINITY and is information
    // only. Both share one set of presses.
    f.target = 0.5;
    f.note = QStringLiteral("ours: a Right key press sent to the open preview window until its picture box has "
                            "painted the next picture, one page every 0.3 s (the next picture is decoded on a worker "
                            "while the current one is looked at); floor: djpeg full decode of that picture");
    Figure quick;
    quick.id = QStringLiteral("preview_paging_quick");
    quick.name = QStringLiteral("preview paging, Right pressed again at once");
    quick.unit = QStringLiteral("ms");
    quick.target = INFINITY;
    quick.note = QStringLiteral("information: as above, but each Right is pressed as soon as the previous picture "
                                "has painted, so the worker's decode of the next one has barely begun");
    // The first nine presses pause before they are sent and the next nine are sent at once,
    // eighteen in all. The bank gets 2 * 9 + 2 = 20 rows, so paging from row 0 ends on row 18,
    // inside the list.
    const int steps = 9;
    const QString dir = runDir(QStringLiteral("preview"));
    // Every row its own file, as in a real bank: a picture held for one row
    // is never the next row's.
    QStringList photos;
    QDir().mkpath(dir + QStringLiteral("/pages"));
    for (int row = 0; row < 2 * steps + 2; ++row) {
        // The files are named page00 to page19, padded to two digits. Rows take the generated
        // photos in turn, so with the three made by prepareData, rows 0, 3 and 6 all copy the
        // first photo.
        const QString copy = dir + QStringLiteral("/pages/page%1.jpg").arg(row, 2, 10, QLatin1Char('0'));
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier run is
        // removed first.
        QFile::remove(copy);
        if (!QFile::copy(m_photos.at(row % m_photos.size()), copy)) {
            f.skip(QStringLiteral("not measured: could not write ") + copy);
            figures.push_back(f);
            return;
        }
        photos << copy;
    }
    // Row r of the bank points at photos[r], which is why photos.at(previewIndex()) below is the
    // file the preview shows.
    if (!makeBank(dir, int(photos.size()), [&](int row) { return photos.at(row); })) {
        f.skip(QStringLiteral("not measured: could not write the bank"));
        figures.push_back(f);
        return;
    }
    MainWindow& w = window();
    // This points the application at the preview bank. The end of this method points it back at
    // bank1k.
    useRunDirectory(dir);
    BankPage* bank = w.bankPage();
    bank->enter();
    bank->questionView()->selectRow(0);
    // Column 4 of the bank's table is also what the preview's lambda gives for each row, so the
    // starting picture and row 0 agree.
    appState().imageToShow = bank->cellText(0, 4);
    // The preview is owned here and starts at index 0. It asks the bank page for a row's column 4
    // on demand.
    auto preview =
        std::make_unique<bank::PreviewWindow>(bank->rowCount(), 0, [bank](int r) { return bank->cellText(r, 4); });
    preview->show();
    PictureBox* box = preview->pictureBox();
    // The first picture must have painted before any press, or the first timing would include
    // opening the window.
    if (!waitForPaint(box) || box->image().isNull()) {
        f.skip(QStringLiteral("not measured: the preview showed no picture"));
        figures.push_back(f);
        return;
    }
    f.note += QStringLiteral("; picture box %1x%2").arg(box->width()).arg(box->height());
    QStringList quickPhotos;
    for (int step = 0; step < 2 * steps; ++step) {
        const bool pausing = step < steps;
        // The condition is never true, so this only runs the event loop for 300 ms. That gives the
        // worker time to decode the next picture.
        if (pausing)
            waitUntil([] { return false; }, 300);
        const int before = preview->previewIndex();
        // The counter exists before the press, so only paints caused by this press are counted.
        PaintCounter painted(box);
        // A real key press goes to the focused widget. When nothing has focus, the preview window
        // takes it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : preview.get();
        const qint64 start = monotonicNs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        // Paging counts as done at the picture box's first paint after the press, waiting up to 10
        // s for it.
        const bool ok = waitUntil([&] { return painted.count() > 0; }, 10000);
        const qint64 ours = monotonicNs() - start;
        // The release is sent after the time is taken, so it is not part of the figure.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        // A step counts only if the index moved by exactly one and the box holds a picture.
        if (!ok || preview->previewIndex() != before + 1 || box->image().isNull()) {
            f.skip(QStringLiteral("not measured: Right did not page to a painted picture"));
            break;
        }
        const QString shown = photos.at(preview->previewIndex());
        // Running djpeg between quick presses would give the worker time it is meant not to have.
        if (!pausing) { // its floor afterwards, not between the presses
            quick.ours.push_back(toMs(ours));
            quickPhotos << shown;
            continue;
        }
        const qint64 floor = djpegNs(shown);
        if (floor < 0) {
            f.skip(QStringLiteral("not measured: djpeg failed"));
            break;
        }
        if (step > 0) { // the first step warms up
            f.ours.push_back(toMs(ours));
            f.floor.push_back(toMs(floor));
        }
    }
    // The quick floors are taken here, one per quick press and in the same order as quick.ours.
    for (const QString& shown : quickPhotos)
        quick.floor.push_back(toMs(djpegNs(shown)));
    preview->close();
    preview.reset();
    QCoreApplication::processEvents();
    // The quick figure takes f's skip reason, so the two figures are either finished together or
    // skipped together.
    if (f.reason.isEmpty()) {
        f.finish();
        quick.finish();
    } else {
        quick.skip(f.reason);
    }
    figures.push_back(f);
    figures.push_back(quick);
    // This restores the bank1k directory and the home page that window() set up, for the
    // measurements that follow.
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    w.goHome();
}

// 4b. The same from the user's side: 查看题目 after a draw to the picture
// painted in the viewer (window, marking the question used, decode, paint).
void Suite::measureViewerOpen()
{
    progress(QStringLiteral("viewer opening"));
    Figure f;
    f.id = QStringLiteral("viewer_picture");
    f.name = QStringLiteral("viewer picture ready to paint: View to 6000x4000 painted");
    f.unit = QStringLiteral("ms");
    f.target = 0.5;
    f.note = QStringLiteral("ours: after a whole draw animation, DrawPage::viewDrawnQuestion (the 查看题目 handler, "
                            "marking the question used included) until the viewer's picture box has painted; the "
                            "picture is decoded on a worker while the numbers roll; floor: djpeg full decode of the "
                            "drawn picture");
    const QString dir = runDir(QStringLiteral("viewer"));
    // The photo list is copied for the lambda; each of the 40 rows takes a photo in turn.
    const QStringList photos = m_photos;
    if (!makeBank(dir, 40, [&](int row) { return photos.at(row % photos.size()); })) {
        f.skip(QStringLiteral("not measured: could not write the bank"));
        figures.push_back(f);
        return;
    }
    MainWindow& w = window();
    useRunDirectory(dir);
    DrawPage* draw = w.drawPage();
    draw->enter();
    waitForPaint(draw);
    // All seven runs are counted, with no warm-up. makeBank marks every fifth row used, so 8 of
    // the 40 rows start out used.
    for (int run = 0; run < 7; ++run) {
        if (draw->availableCount() == 0) {
            f.skip(QStringLiteral("not measured: the pool ran out"));
            break;
        }
        draw->startDraw();
        // The path is resolved before the viewer opens, so the floor can decode the same file
        // afterwards.
        const QString picturePath = picture::resolve(draw->drawnEntry().path);
        // The watch must exist before viewDrawnQuestion, so its application-wide filter sees the
        // viewer's first paint. It stamps paintedNs just after that paint and closes the viewer
        // with done(QDialog::Rejected).
        ViewerPaintWatch watch;
        const qint64 start = monotonicNs();
        draw->viewDrawnQuestion();
        // A paintedNs of zero means the watch never saw the viewer's picture box paint.
        if (watch.paintedNs == 0) {
            f.skip(QStringLiteral("not measured: the viewer painted no picture"));
            break;
        }
        // The time ends at the watch's stamp, not when viewDrawnQuestion returns.
        const qint64 ours = watch.paintedNs - start;
        const qint64 floor = djpegNs(picturePath);
        if (floor < 0) {
            f.skip(QStringLiteral("not measured: djpeg failed"));
            break;
        }
        f.ours.push_back(toMs(ours));
        f.floor.push_back(toMs(floor));
    }
    if (f.reason.isEmpty())
        f.finish();
    figures.push_back(f);
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    w.goHome();
}

} // namespace bench
