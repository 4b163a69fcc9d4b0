// Fingers on the viewer's picture: a pinch frame on a 6000x4000 photo, from
// one touch update to the frame painted, against a plain repaint of the
// same window not zoomed; and the one decode when the fingers lift.

#include "Suite.h"

#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "pictures/PictureReader.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace bench {

namespace {
// Notes when the box's next paint has been handled completely: the Paint
// event comes before the frame is flushed, so the note is queued behind it.
class FramePainted : public QObject {
public:
    explicit FramePainted(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    void arm() { m_paintedNs = 0, m_armed = true; }
    qint64 paintedNs() const { return m_paintedNs; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_armed && watched == m_widget && event->type() == QEvent::Paint) {
            m_armed = false;
            QMetaObject::invokeMethod(
                this, [this] { m_paintedNs = monotonicNs(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_widget;
    bool m_armed = false;
    qint64 m_paintedNs = 0;
};

// The floor: a bare window of the viewer's place drawing a picture of the
// screen's size as it is.
class BareWindow : public QWidget {
public:
    BareWindow(const QRect& place, const QImage& image)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_image(image)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(place);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};
} // namespace

// 11. A pinch frame, and the lift.
void Suite::measureTouch()
{
    progress(QStringLiteral("pinch"));
    Figure frame;
    frame.id = QStringLiteral("pinch_frame");
    frame.name = QStringLiteral("pinch frame on 6000x4000: touch update to painted");
    frame.unit = QStringLiteral("ms");
    // Within ten plain full-screen repaints, well inside a frame of a 60 Hz
    // screen; decoding the photo again for each frame would cost a hundred
    // times as much. (A repaint takes well under a millisecond, so its
    // median moves by half from one run to the next.)
    frame.target = 10;
    frame.note = QStringLiteral("ours: in the full-screen viewer, two fingers pinching the picture out to four times "
                                "and back, three times over; each touch update (the fingers 6 px further apart or "
                                "closer) until the picture box's frame has been painted, the box showing the pixels "
                                "decoded for the fitted size, scaled; floor: a bare frameless window of the viewer's "
                                "place drawing a picture of the screen's size as it is, update() to its frame "
                                "painted, one after each frame of the pinch");
    Figure lift;
    lift.id = QStringLiteral("pinch_lift");
    lift.name = QStringLiteral("pinch lift: one decode for the size reached, to painted");
    lift.unit = QStringLiteral("ms");
    lift.target = INFINITY;
    lift.note = QStringLiteral("information: the fingers lifting at about twice the fitted size until the box has "
                               "painted the picture decoded for that size; floor: djpeg full decode of the photo");
    const QString photo = m_photos.value(0);
    ViewerWindow viewer(photo);
    viewer.show();
    PictureBox* box = viewer.pictureBox();
    if (!waitForPaint(box) || box->image().isNull()) {
        frame.skip(QStringLiteral("not measured: the viewer showed no picture"));
        lift.skip(frame.reason);
        figures.push_back(frame);
        figures.push_back(lift);
        return;
    }
    frame.note += QStringLiteral("; picture box %1x%2, decoded %3x%4")
                      .arg(box->width())
                      .arg(box->height())
                      .arg(box->image().width())
                      .arg(box->image().height());

    BareWindow bare(viewer.geometry(), picture::readPicture(photo, picture::Fit::Stretched, viewer.size()));
    bare.show();
    viewer.raise();
    viewer.activateWindow();
    waitForPaint(&bare);
    waitForPaint(box);

    QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    FramePainted painted(box);
    FramePainted barePainted(&bare);
    const QPoint middle = box->mapTo(&viewer, box->rect().center());
    const int steps = 40;
    const int stride = 6;
    const auto fingers = [&](int distance) {
        return std::pair(middle - QPoint(distance / 2, 0), middle + QPoint(distance - distance / 2, 0));
    };
    // One frame: the event sent, then the frame painted; the time of both.
    const auto timed = [&](FramePainted& watch, const std::function<void()>& send) -> double {
        watch.arm();
        const qint64 start = monotonicNs();
        send();
        if (!waitUntil([&] { return watch.paintedNs() != 0; }))
            return -1;
        return toMs(watch.paintedNs() - start);
    };

    for (int round = 0; round < 3 && frame.reason.isEmpty(); ++round) {
        QTest::QTouchEventWidgetSequence touch = QTest::touchEvent(&viewer, device, false);
        const int first = 80;
        touch.press(0, fingers(first).first, &viewer).press(1, fingers(first).second, &viewer);
        touch.commit(false);
        QCoreApplication::processEvents();
        for (int step = 1; step <= 2 * steps; ++step) {
            // Out to four times the fitted size and back: every frame resizes.
            const int distance = first + stride * (step <= steps ? step : 2 * steps - step);
            const double ours = timed(painted, [&] {
                touch.move(0, fingers(distance).first, &viewer).move(1, fingers(distance).second, &viewer);
                touch.commit(false);
            });
            const double floor = timed(barePainted, [&] { bare.update(); });
            if (ours < 0 || floor < 0 || !box->isDecodingHeld()) {
                frame.skip(QStringLiteral("not measured: a frame was not painted"));
                break;
            }
            frame.ours.push_back(ours);
            frame.floor.push_back(floor);
        }
        touch.release(0, fingers(first).first, &viewer).release(1, fingers(first).second, &viewer);
        touch.commit();
    }

    // The lift, from about twice the fitted size.
    for (int run = 0; run < 5 && frame.reason.isEmpty(); ++run) {
        QTest::QTouchEventWidgetSequence touch = QTest::touchEvent(&viewer, device, false);
        touch.press(0, fingers(100).first, &viewer).press(1, fingers(100).second, &viewer);
        touch.commit();
        touch.move(0, fingers(200 + run).first, &viewer).move(1, fingers(200 + run).second, &viewer);
        touch.commit();
        const qint64 decoded = box->image().cacheKey();
        lift.ours.push_back(timed(painted, [&] {
            touch.release(0, fingers(200 + run).first, &viewer).release(1, fingers(200 + run).second, &viewer);
            touch.commit(false);
        }));
        if (box->image().cacheKey() == decoded) {
            lift.skip(QStringLiteral("not measured: the lift decoded nothing"));
            break;
        }
        lift.floor.push_back(toMs(djpegNs(photo)));
        viewer.applyFullScreenLayout(); // fitted,
        box->loadPicture(photo);        // and decoded for it again
    }
    viewer.done(QDialog::Rejected);
    QCoreApplication::processEvents();
    if (frame.reason.isEmpty())
        frame.finish();
    if (lift.reason.isEmpty() && frame.reason.isEmpty())
        lift.finish();
    else if (lift.reason.isEmpty())
        lift.skip(frame.reason);
    figures.push_back(frame);
    figures.push_back(lift);
}

} // namespace bench
