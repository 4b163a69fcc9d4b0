// Fingers on the question pictures: the arithmetic of strokes and pinches,
// then the gestures on the real preview and viewer windows, with Qt's touch
// events from a touch screen. On Qt's offscreen platform: one 800x800 screen.
// Time is the test's own clock, so a long press or a double tap does not
// depend on how loaded the machine is.

#include "TestSupport.h"

#include "bank/PreviewWindow.h"
#include "base/AppState.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "pictures/PictureTouch.h"
#include "pictures/TouchZoom.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

#include <cmath>

using touch::Stroke;

namespace {
// Every touch in the file comes from this one touch-screen device, made on the first call and kept
// for the rest of the run; the finger-made mouse events in the last test name the same device.
QPointingDevice* touchScreen()
{
    static QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

// Fingers on a window, in its coordinates when the fingers came down (it
// may move under them). Each step sends one touch event with every finger
// down (those not moved as stationary) and lets the test's clock run a
// frame on.
class Fingers {
public:
    // m_origin keeps the window's global corner as it was when the fingers came down, so that
    // local() can follow the window if it moves. The sequence is made with auto-commit off, so
    // nothing reaches the window until send() calls commit().
    Fingers(QWidget* window, ManualClock& clock)
        : m_window(window), m_clock(clock), m_origin(window->mapToGlobal(QPointF(0, 0))),
          m_sequence(QTest::touchEvent(window, touchScreen(), false))
    {
    }
    // The finger's place is kept in m_at so that later steps can report it as stationary and up()
    // can release it where it last was; marking it in m_changed keeps send() from also listing it
    // as stationary in this step.
    Fingers& down(int id, const QPointF& at)
    {
        m_sequence.press(id, local(at), m_window);
        m_at[id] = at;
        m_changed << id;
        return *this;
    }
    Fingers& move(int id, const QPointF& at)
    {
        m_sequence.move(id, local(at), m_window);
        m_at[id] = at;
        m_changed << id;
        return *this;
    }
    // The release goes where the finger last was. An id that never came down would release at
    // QPointF()'s 0,0, because QMap::value gives a default value. The finger stays in m_at until
    // after the commit, so it is still part of the lifting event.
    Fingers& up(int id)
    {
        m_sequence.release(id, local(m_at.value(id)), m_window);
        m_changed << id;
        m_lifting << id;
        return *this;
    }
    // The clock runs on only after the event is sent, so ms is the time from this step to the next
    // one. Examples: the default 16 is about a frame, a tap holds its finger for 60 and a long
    // press holds it for 1500.
    void send(qint64 ms = 16)
    {
        for (auto it = m_at.cbegin(); it != m_at.cend(); ++it)
            if (!m_changed.contains(it.key()))
                m_sequence.stationary(it.key());
        // Lifted fingers leave m_at only after the commit. Otherwise the event that lifts them
        // would not list them.
        m_sequence.commit();
        for (const int id : std::as_const(m_lifting))
            m_at.remove(id);
        m_changed.clear();
        m_lifting.clear();
        m_clock.advance(ms);
    }

private:
    // A point keeps its place on the screen even if the window has moved. For example, a window at
    // 200,200 when the fingers came down and now at 140,240 turns 90,190 into 200+90-140,
    // 200+190-240 = 150,150. toPoint() rounds to whole pixels.
    QPoint local(const QPointF& at) const { return (m_origin + at - m_window->mapToGlobal(QPointF(0, 0))).toPoint(); }

    QWidget* m_window;
    ManualClock& m_clock;
    QPointF m_origin;
    QTest::QTouchEventWidgetSequence m_sequence;
    // These are the fingers that are down, at their last places in the first window coordinates.
    // m_changed holds the ids pressed, moved or released since the last send(). m_lifting holds
    // the ids released in this step.
    QMap<int, QPointF> m_at;
    QList<int> m_changed;
    QList<int> m_lifting;
};

// One gesture of a table row, in the window's coordinates.
struct Gesture {
    // Pinch and Stroke use two fingers or one moved in kSteps steps. Tap, DoubleTap and LongPress
    // differ only in their timing. ZoomIn and ZoomOut click buttons rather than touching.
    enum Kind { Pinch, Stroke, Tap, DoubleTap, LongPress, ZoomIn, ZoomOut };
    Kind kind = Tap;
    QPointF at;       // the fingers' middle, or where one finger starts
    QPointF to;       // Stroke: where it lifts; Pinch: how far the middle moves
    double from = 0;  // Pinch: the fingers' distance at first
    double apart = 0; // and at last
    int times = 1;    // ZoomIn, ZoomOut: clicks on the button

    // The braces fill the fields in order: kind, at, to (which is the shift here), from, apart.
    // times keeps its default of 1.
    static Gesture pinch(QPointF middle, double from, double apart, QPointF shift = {})
    {
        return {Pinch, middle, shift, from, apart};
    }
    static Gesture stroke(QPointF from, QPointF to) { return {Stroke, from, to}; }
    static Gesture tap(QPointF at) { return {Tap, at, {}}; }
    static Gesture doubleTap(QPointF at) { return {DoubleTap, at, {}}; }
    static Gesture longPress(QPointF at) { return {LongPress, at, {}}; }
    // Only the zoom kinds read times. Their at and to stay empty because the button, not a point,
    // is the target.
    static Gesture zoomIn(int times) { return {ZoomIn, {}, {}, 0, 0, times}; }
    static Gesture zoomOut(int times) { return {ZoomOut, {}, {}, 0, 0, times}; }
};
using Gestures = QList<Gesture>;

// A new Fingers is made for each gesture, so each gesture's coordinates are taken from where the
// window is when that gesture starts. Gestures that run one after another therefore each start
// from the window's place at that moment.
void perform(QWidget* window, ManualClock& clock, const Gesture& g)
{
    Fingers fingers(window, clock);
    constexpr int kSteps = 8;
    switch (g.kind) {
    case Gesture::Pinch: {
        // Both fingers sit on one horizontal line through a middle that moves linearly by g.to,
        // and the distance between them changes linearly from g.from to g.apart. For
        // pinch((400,417), 100, 250): step 0 puts them at x 350 and 450, step 4 has a half
        // distance of (100+75)/2 = 87.5, and step 8 puts them at x 275 and 525.
        const auto place = [&g](int step, int side) {
            const double t = double(step) / kSteps;
            const QPointF middle = g.at + g.to * t;
            const double half = (g.from + (g.apart - g.from) * t) / 2;
            return middle + QPointF(side * half, 0);
        };
        // Both fingers go down in one event, and they lift together in one event below. This way
        // the code under test never sees a moment with only one finger as part of the pinch.
        fingers.down(0, place(0, -1)).down(1, place(0, 1)).send();
        for (int step = 1; step <= kSteps; ++step)
            fingers.move(0, place(step, -1)).move(1, place(step, 1)).send();
        fingers.up(0).up(1).send();
        break;
    }
    case Gesture::Stroke:
        fingers.down(0, g.at).send();
        for (int step = 1; step <= kSteps; ++step)
            fingers.move(0, g.at + (g.to - g.at) * step / kSteps).send();
        fingers.up(0).send();
        break;
    case Gesture::Tap:
        fingers.down(0, g.at).send(60);
        fingers.up(0).send();
        break;
    // The second tap comes down 100 ms after the first one lifted, 160 ms after the first went
    // down, and 3,2 away. All of these are inside what the doubleTap rows accept as a double tap.
    case Gesture::DoubleTap:
        fingers.down(0, g.at).send(60);
        fingers.up(0).send(100);
        fingers.down(0, g.at + QPointF(3, 2)).send(60);
        fingers.up(0).send();
        break;
    // The finger is held 1500 ms without moving. In the classify rows, even 900 ms with a 3,3 move
    // is no longer a tap.
    case Gesture::LongPress:
        fingers.down(0, g.at).send(1500);
        fingers.up(0).send();
        break;
    // The zoom buttons are found by object name and clicked directly, with no touch events and no
    // time passing.
    case Gesture::ZoomIn:
    case Gesture::ZoomOut:
        for (int i = 0; i < g.times; ++i)
            child<QPushButton>(window, g.kind == Gesture::ZoomIn ? "超级按钮_查看_放大" : "超级按钮_查看_缩小")
                ->click();
        break;
    }
}

// Where a point of the box's parent is in the box, as fractions of its size.
QPointF fractionIn(const QRect& box, const QPointF& at)
{
    // For example, in a box at 10,20 of size 1000x500, the point 510,270 is at 0.5,0.5.
    return QPointF((at.x() - box.x()) / box.width(), (at.y() - box.y()) / box.height());
}

// The tap is made in the top-level window's coordinates because perform() sends its fingers to the
// window, not to the target. It lands on the target's centre.
void tapOn(QWidget* target, ManualClock& clock)
{
    QWidget* window = target->window();
    perform(window, clock, Gesture::tap(target->mapTo(window, target->rect().center())));
}

// Every test makes its pictures at this size except pinchDecodesOnceWhenTheFingersLift, which
// makes its own photo.
const QSize kPicture(2400, 1600);

// The box after a gesture against what the row expects of its zoom: back to
// fitted, unchanged, the same size (moved), the picture at its natural size,
// or larger than fitted. Never smaller than fitted.
void checkZoom(const QString& zoom, const PictureBox* box, const QRect& now, const QRect& start, const QRect& fitted)
{
    // Any zoom string not named here, such as "larger", takes the last branch. "natural" checks
    // the picture's drawn width against the file's width, to within a pixel. The last check holds
    // for every row.
    if (zoom == QLatin1String("fitted"))
        QCOMPARE(now, fitted);
    else if (zoom == QLatin1String("unchanged"))
        QCOMPARE(now, start);
    else if (zoom == QLatin1String("kept"))
        QCOMPARE(now.size(), start.size());
    else if (zoom == QLatin1String("natural"))
        QVERIFY2(qAbs(box->pictureRect().width() - kPicture.width()) <= 1, qPrintable(QString::number(now.width())));
    else
        QVERIFY(now.width() > fitted.width() && now.height() > fitted.height());
    QVERIFY(now.width() >= fitted.width() && now.height() >= fitted.height());
}
} // namespace

// These declarations let QTest columns and QFETCH carry a Gesture and a list of them.
Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(Gestures)

class TestTouch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void classify_data();
    void classify();
    void doubleTap_data();
    void doubleTap();
    void pinchedBox_data();
    void pinchedBox();
    void stepsFor_data();
    void stepsFor();
    void keptInView_data();
    void keptInView();

    void previewGestures_data();
    void previewGestures();
    void previewZoomButtonsGoOnFromAPinch();
    void previewButtonsTakeTaps_data();
    void previewButtonsTakeTaps();
    void viewerGestures_data();
    void viewerGestures();
    void viewerControlsTakeFingers_data();
    void viewerControlsTakeFingers();
    void pinchDecodesOnceWhenTheFingersLift();
    void mouseMadeOfAFingerIsNotTakenTwice_data();
    void mouseMadeOfAFingerIsNotTakenTwice();

private:
    // A fresh TestRun is made for each test in init() and dropped in cleanup(), so pictures and
    // app state from one test do not carry into the next.
    std::unique_ptr<TestRun> m_run;
    // The manual clock belongs to the test object. Only Fingers::send() moves it on.
    ManualClock m_clock;
};

void TestTouch::init()
{
    m_run = std::make_unique<TestRun>();
    // Installing the manual clock here, before any window exists, means that every timing in the
    // code under test reads the test's clock.
    Clock::install(&m_clock);
}

void TestTouch::cleanup()
{
    // The clock is uninstalled before the run is torn down, so nothing destroyed with the run can
    // read a clock that is no longer installed.
    Clock::install(nullptr);
    m_run.reset();
}

void TestTouch::classify_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<Stroke>("stroke");
    // The rows mark out the strokes. A 12,-9 tremble held 200 ms is still a tap. Holding long
    // without moving is nothing. A mostly horizontal move of 120 px or more pages even when it is
    // slow (2000 ms). A 60 px move is too short. A slanted stroke of 200,110 and one going upwards
    // are nothing.
    const QPointF o(500, 400);
    QTest::newRow("tap") << o << o << 100 << Stroke::Tap;
    QTest::newRow("tremble") << o << o + QPointF(12, -9) << 200 << Stroke::Tap;
    QTest::newRow("long press") << o << o + QPointF(3, 3) << 900 << Stroke::None;
    QTest::newRow("swipe left") << o << o + QPointF(-200, 30) << 300 << Stroke::SwipeLeft;
    QTest::newRow("swipe right") << o << o + QPointF(120, -50) << 300 << Stroke::SwipeRight;
    QTest::newRow("slow swipe still pages") << o << o + QPointF(-150, 0) << 2000 << Stroke::SwipeLeft;
    QTest::newRow("short of a swipe") << o << o + QPointF(-60, 0) << 200 << Stroke::None;
    QTest::newRow("slanted") << o << o + QPointF(200, 110) << 300 << Stroke::None;
    QTest::newRow("upwards") << o << o + QPointF(10, -300) << 300 << Stroke::None;
}

void TestTouch::classify()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(int, heldMs);
    QFETCH(Stroke, stroke);
    // classify takes the start point, the end point and the held time, in that order.
    QCOMPARE(touch::classify(from, to, heldMs), stroke);
}

void TestTouch::doubleTap_data()
{
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("isDouble");
    // The first tap is at 300,200 at time 1000. The rows show that a second tap 5,4 away counts,
    // that a gap of exactly 400 ms still counts, that 401 ms does not, and that a tap 100 px away
    // does not.
    QTest::newRow("quick, same place") << QPointF(305, 204) << 150 << true;
    QTest::newRow("at the limit") << QPointF(300, 200) << 400 << true;
    QTest::newRow("too late") << QPointF(300, 200) << 401 << false;
    QTest::newRow("elsewhere") << QPointF(400, 200) << 100 << false;
}

void TestTouch::doubleTap()
{
    QFETCH(QPointF, second);
    QFETCH(int, gapMs);
    QFETCH(bool, isDouble);
    QCOMPARE(touch::isDoubleTap(QPointF(300, 200), 1000, second, 1000 + gapMs), isDouble);
}

// Worked rows, with a factor of 4 at most. Doubling about 510,270 keeps that point still: 510-1000
// = -490 and 270-500 = -230. A factor of 9 stops at 4000x2000. Shrinking below fitted, or reaching
// it exactly, gives the fitted box, and any shift is then ignored. Equal distances move a zoomed
// box by the shift: -200-70 = -270 and -100+45 = -55. A picture that already fits, or no picture,
// never grows.
void TestTouch::pinchedBox_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QRect>("start"); // the box when the fingers came down
    QTest::addColumn<QPointF>("middle");
    QTest::addColumn<double>("from"); // the fingers' distance
    QTest::addColumn<double>("to");
    QTest::addColumn<QPointF>("shift"); // of their middle
    QTest::addColumn<QRect>("box");
    // A 1000x500 box at 10,20 shows a 4000x2000 picture at a quarter: it
    // may grow four times.
    const QRect fitted(10, 20, 1000, 500);
    const QSize photo(4000, 2000);
    QTest::newRow("twice about the box's centre")
        << photo << fitted << QPointF(510, 270) << 100.0 << 200.0 << QPointF() << QRect(-490, -230, 2000, 1000);
    QTest::newRow("twice about its top left corner")
        << photo << fitted << QPointF(10, 20) << 100.0 << 200.0 << QPointF() << QRect(10, 20, 2000, 1000);
    QTest::newRow("past the natural size")
        << photo << fitted << QPointF(10, 20) << 100.0 << 900.0 << QPointF() << QRect(10, 20, 4000, 2000);
    QTest::newRow("smaller than fitted") << photo << fitted << QPointF(300, 300) << 200.0 << 50.0 << QPointF(40, 0)
                                         << fitted;
    QTest::newRow("back to fitted from a zoom")
        << photo << QRect(-200, -100, 2000, 1000) << QPointF(300, 300) << 200.0 << 100.0 << QPointF() << fitted;
    QTest::newRow("two fingers move it") << photo << QRect(-200, -100, 2000, 1000) << QPointF(300, 300) << 150.0
                                         << 150.0 << QPointF(-70, 45) << QRect(-270, -55, 2000, 1000);
    QTest::newRow("a picture that fits does not grow")
        << QSize(800, 300) << fitted << QPointF(510, 270) << 100.0 << 300.0 << QPointF() << fitted;
    QTest::newRow("no picture does not grow")
        << QSize() << fitted << QPointF(510, 270) << 100.0 << 300.0 << QPointF() << fitted;
    // Grown past the natural size by the zoom buttons: a pinch that starts
    // there does not pull it back, nor grow it more.
    QTest::newRow("past natural already, pinched out") << photo << QRect(10, 20, 5000, 2500) << QPointF(10, 20) << 100.0
                                                       << 150.0 << QPointF() << QRect(10, 20, 5000, 2500);
    // A start past the natural size scales from where it is: a factor of 1.5 leaves it unchanged,
    // while 0.5 halves 5000x2500 to 2500x1250.
    QTest::newRow("past natural already, pinched in") << photo << QRect(10, 20, 5000, 2500) << QPointF(10, 20) << 100.0
                                                      << 50.0 << QPointF() << QRect(10, 20, 2500, 1250);
}

void TestTouch::pinchedBox()
{
    QFETCH(QSize, natural);
    QFETCH(QRect, start);
    QFETCH(QPointF, middle);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QPointF, shift);
    QFETCH(QRect, box);
    const QRect fitted(10, 20, 1000, 500);
    // The pinch starts with the fingers side by side and ends with them one above the other, so
    // only the distance between them and their middle matter, not the direction of the line
    // through them.
    const touch::Pinch pinch =
        touch::startPinch(start, fitted, natural, middle - QPointF(from / 2, 0), middle + QPointF(from / 2, 0));
    const QPointF now = middle + shift;
    QCOMPARE(touch::pinchedBox(pinch, fitted, now - QPointF(0, to / 2), now + QPointF(0, to / 2)), box);
}

void TestTouch::stepsFor_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("steps");
    // Read as zoom steps of 1.1 each, the rows ask for the fewest steps that reach the factor. A
    // factor of exactly 1 is none, and any bit above 1 is one. 1650/1364 is a little under 1.1
    // squared (1.21), so it takes two. 1.22 is past that, so it takes three. 1.1 to the 14th is
    // about 3.80 and to the 15th about 4.18, so 4.0 takes fifteen.
    QTest::newRow("fitted") << 1.0 << 0;
    QTest::newRow("a hair larger") << 1.001 << 1;
    QTest::newRow("one step") << 1.1 << 1;
    QTest::newRow("two steps, truncated") << 1650.0 / 1364 << 2;
    QTest::newRow("just past two") << 1.22 << 3;
    QTest::newRow("four times") << 4.0 << 15;
}

void TestTouch::stepsFor()
{
    QFETCH(double, factor);
    QFETCH(int, steps);
    QCOMPARE(touch::stepsFor(factor), steps);
}

// The area is 800x600 with a margin of 64. A box pushed too far is moved back until 64 px of the
// picture show. Gone left: the right edge goes from -1000 to -1936+2000 = 64. Gone down right:
// 800-64 = 736 and 600-64 = 536. With the picture at 500..1500 inside the box, -1436+1500 = 64. A
// box smaller than the margin is moved until all of it shows: 800-40 = 760.
void TestTouch::keptInView_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QRect>("picture"); // in the box
    QTest::addColumn<QPoint>("placed");
    const QRect area(0, 0, 800, 600);
    QTest::newRow("in view") << QRect(-500, -300, 2000, 1200) << QRect(0, 0, 2000, 1200) << QPoint(-500, -300);
    QTest::newRow("gone left") << QRect(-3000, 0, 2000, 1200) << QRect(0, 0, 2000, 1200) << QPoint(-1936, 0);
    QTest::newRow("gone down right") << QRect(900, 700, 2000, 1200) << QRect(0, 0, 2000, 1200) << QPoint(736, 536);
    // White beside the picture does not count.
    QTest::newRow("only white in view") << QRect(-1900, 0, 2000, 1200) << QRect(500, 0, 1000, 1200) << QPoint(-1436, 0);
    QTest::newRow("small picture stays whole") << QRect(790, 0, 40, 30) << QRect() << QPoint(760, 0);
}

void TestTouch::keptInView()
{
    QFETCH(QRect, box);
    QFETCH(QRect, picture);
    QFETCH(QPoint, placed);
    QCOMPARE(touch::keptInView(box, picture, QRect(0, 0, 800, 600), 64).topLeft(), placed);
}

void TestTouch::previewGestures_data()
{
    QTest::addColumn<Gestures>("before");
    QTest::addColumn<Gesture>("gesture");
    // fitted; larger; natural (the picture at its own size); kept (the size
    // it had), or unchanged (size and place)
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("index"); // opened at the second of three rows
    const QPointF centre(400, 417);
    // pinchOut is 100 to 250, 2.5 times, which takes ten steps. That is why the rows that start
    // from it expect 10.
    const Gesture pinchOut = Gesture::pinch(centre, 100, 250);
    QTest::newRow("pinch out") << Gestures{} << Gesture::pinch(QPointF(250, 300), 100, 250) << "larger" << 10 << 1;
    QTest::newRow("pinch in after it") << Gestures{pinchOut} << Gesture::pinch(centre, 300, 120) << "fitted" << 0 << 1;
    QTest::newRow("pinch in past fitted") << Gestures{} << Gesture::pinch(centre, 300, 60) << "fitted" << 0 << 1;
    // 2400x1600 in 798x762 at 0.3325: three times and a bit at most.
    QTest::newRow("pinch out past natural") << Gestures{} << Gesture::pinch(centre, 60, 600) << "natural" << 12 << 1;
    QTest::newRow("two-finger pan") << Gestures{pinchOut} << Gesture::pinch(centre, 150, 150, QPointF(-90, 60))
                                    << "larger" << 10 << 1;
    QTest::newRow("past natural by 放大, pinched out")
        << Gestures{Gesture::zoomIn(15)} << Gesture::pinch(centre, 100, 200) << "kept" << 15 << 1;
    // A swipe pages only when the picture is fitted: left goes to index 2 and right to index 0.
    // Once zoomed, the same finger drags the picture and the index stays at 1.
    QTest::newRow("swipe left") << Gestures{} << Gesture::stroke(QPointF(600, 400), QPointF(300, 420)) << "fitted" << 0
                                << 2;
    QTest::newRow("swipe right") << Gestures{} << Gesture::stroke(QPointF(300, 400), QPointF(600, 380)) << "fitted" << 0
                                 << 0;
    QTest::newRow("short tremble") << Gestures{} << Gesture::stroke(QPointF(400, 400), QPointF(409, 405)) << "fitted"
                                   << 0 << 1;
    QTest::newRow("slanted stroke") << Gestures{} << Gesture::stroke(QPointF(300, 300), QPointF(500, 500)) << "fitted"
                                    << 0 << 1;
    QTest::newRow("zoomed: one finger drags")
        << Gestures{pinchOut} << Gesture::stroke(QPointF(600, 400), QPointF(300, 300)) << "larger" << 10 << 1;
    QTest::newRow("zoomed: dragged far off")
        << Gestures{pinchOut} << Gesture::stroke(QPointF(780, 780), QPointF(-2000, -2000)) << "larger" << 10 << 1;
    QTest::newRow("double tap after a pinch")
        << Gestures{pinchOut} << Gesture::doubleTap(QPointF(200, 600)) << "fitted" << 0 << 1;
    QTest::newRow("double tap after 放大")
        << Gestures{Gesture::zoomIn(3)} << Gesture::doubleTap(centre) << "fitted" << 0 << 1;
    QTest::newRow("long press") << Gestures{} << Gesture::longPress(centre) << "fitted" << 0 << 1;
    // A long press changes nothing, whether the picture is fitted or zoomed. Zoomed, it keeps the
    // box's place and its ten steps.
    QTest::newRow("zoomed: long press") << Gestures{pinchOut} << Gesture::longPress(centre) << "unchanged" << 10 << 1;
}

void TestTouch::previewGestures()
{
    QFETCH(Gestures, before);
    QFETCH(Gesture, gesture);
    QFETCH(QString, zoom);
    QFETCH(int, steps);
    QFETCH(int, index);
    QStringList rows;
    // Three pictures of different colours are made, one per row. The window reads a row's stored
    // name through the lambda and starts on the second row, which is also the picture in
    // imageToShow.
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        const QString stored = QStringLiteral("题库/语文0%1.jpg").arg(rows.size() + 1);
        m_run->makePicture(stored, kPicture, colour);
        rows << stored;
    }
    appState().imageToShow = rows[1];
    bank::PreviewWindow window(3, 1, [rows](int row) { return rows.value(row); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PictureBox* box = window.pictureBox();
    // The fitted box is read before any gesture. start is read after the row's earlier gestures,
    // so that each check compares against the box the last gesture began from.
    const QRect fitted = box->geometry();
    for (const Gesture& g : before)
        perform(&window, m_clock, g);
    const QRect start = box->geometry();

    perform(&window, m_clock, gesture);

    const QRect now = box->geometry();
    QVERIFY(window.isVisible());
    QCOMPARE(window.previewIndex(), index);
    QCOMPARE(window.zoomSteps(), steps);
    // Once the fingers have lifted, the box must no longer be holding back its decoding.
    // pinchDecodesOnceWhenTheFingersLift shows it holding during the pinch.
    QVERIFY(!box->isDecodingHeld());
    checkZoom(zoom, box, now, start, fitted);
    // A failed QCOMPARE inside checkZoom returns only from checkZoom, so the test stops here
    // itself instead of running the geometry checks below on a wrong box.
    if (QTest::currentTestFailed())
        return;
    // Larger than the natural size only by 放大.
    if (zoom != QLatin1String("kept"))
        QVERIFY(box->pictureRect().width() <= kPicture.width());

    // The point of the start box that was under the fingers' first middle must end up under their
    // last middle (at plus the shift), to within 3 px.
    if (gesture.kind == Gesture::Pinch && zoom == QLatin1String("larger")) {
        // The point of the picture that was under the fingers' middle is
        // under it still.
        const QPointF fraction = fractionIn(start, gesture.at);
        const QPointF under = now.topLeft() + QPointF(fraction.x() * now.width(), fraction.y() * now.height());
        const QPointF middle = gesture.at + gesture.to;
        QVERIFY2(std::hypot(under.x() - middle.x(), under.y() - middle.y()) < 3,
                 qPrintable(QStringLiteral("%1,%2").arg(under.x()).arg(under.y())));
    }
    if (gesture.kind == Gesture::Stroke && zoom == QLatin1String("larger")) {
        const QPoint dragged = (gesture.to - gesture.at).toPoint();
        // If the finger lifts inside the window, the box moves by exactly the drag and keeps its
        // size. If it lifts far off, the box is kept in view and at least 64x64 of the picture
        // stays visible.
        if (QRect(QPoint(), window.size()).contains(gesture.to.toPoint())) {
            QCOMPARE(now.size(), start.size());
            QCOMPARE(now.topLeft(), start.topLeft() + dragged);
        } else {
            // Far off: a good piece of the picture stays on the screen.
            const QRect shown = box->pictureRect().translated(now.topLeft()).intersected(window.rect());
            QVERIFY(shown.width() >= 64 && shown.height() >= 64);
        }
    }
}

// The pinch and the zoom buttons share one step count. After a pinch, the buttons carry on from
// the size the pinch reached.
void TestTouch::previewZoomButtonsGoOnFromAPinch()
{
    const QString picture = m_run->makePicture(QStringLiteral("题库/语文01.jpg"), kPicture);
    appState().imageToShow = picture;
    bank::PreviewWindow window(1, 0, [picture](int) { return picture; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PictureBox* box = window.pictureBox();
    const QRect fitted = box->geometry();

    // A quarter larger, about a point away from the corner: three steps,
    // and the box has moved up and left.
    perform(&window, m_clock, Gesture::pinch(QPointF(500, 500), 200, 250));
    QCOMPARE(window.zoomSteps(), 3);
    QVERIFY(box->x() < fitted.x() && box->y() < fitted.y());
    const QSize pinched = box->size();
    perform(&window, m_clock, Gesture::zoomIn(1));
    QCOMPARE(window.zoomSteps(), 4);
    // One click scales the pinched size by bank::zoomedIn, not the fitted size.
    QCOMPARE(box->size(), bank::zoomedIn(pinched));
    perform(&window, m_clock, Gesture::zoomOut(3));
    QCOMPARE(window.zoomSteps(), 1);
    QVERIFY(box->width() > fitted.width());
    // The last step out ends exactly at the fitted box, in its place.
    perform(&window, m_clock, Gesture::zoomOut(1));
    QCOMPARE(window.zoomSteps(), 0);
    QCOMPARE(box->geometry(), fitted);
    // Clicking 缩小 at zero steps leaves the fitted box where it is.
    perform(&window, m_clock, Gesture::zoomOut(1));
    QCOMPARE(box->geometry(), fitted);
}

void TestTouch::previewButtonsTakeTaps_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("steps");
    // Each button is tapped with a finger, not clicked. 关闭 hides the window. 放大 adds one step. 缩小
    // at fitted stays at zero. The arrows page from row 1 to row 0 or row 2.
    QTest::newRow("关闭") << "超级按钮_关闭" << false << 1 << 0;
    QTest::newRow("放大") << "超级按钮_查看_放大" << true << 1 << 1;
    QTest::newRow("缩小") << "超级按钮_查看_缩小" << true << 1 << 0;
    QTest::newRow("←上一题") << "超级按钮_查看_上一题" << true << 0 << 0;
    QTest::newRow("下一题→") << "超级按钮_查看_下一题" << true << 2 << 0;
}

void TestTouch::previewButtonsTakeTaps()
{
    QFETCH(QString, name);
    QFETCH(bool, open);
    QFETCH(int, index);
    QFETCH(int, steps);
    const QString picture = m_run->makePicture(QStringLiteral("题库/语文01.jpg"), kPicture);
    appState().imageToShow = picture;
    bank::PreviewWindow window(3, 1, [picture](int) { return picture; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize fitted = window.pictureBox()->size();

    tapOn(window.findChild<QPushButton*>(name), m_clock);
    QCOMPARE(window.isVisible(), open);
    QCOMPARE(window.previewIndex(), index);
    QCOMPARE(window.zoomSteps(), steps);
    // One step from fitted must give exactly bank::zoomedIn of the fitted size, the same as a
    // mouse click would.
    QCOMPARE(window.pictureBox()->size(), steps ? bank::zoomedIn(fitted) : fitted);
}

void TestTouch::viewerGestures_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<Gestures>("before");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QString>("zoom"); // as in previewGestures
    QTest::addColumn<QPoint>("windowMoved");
    const QPointF centre(400, 417);
    const Gesture pinchOut = Gesture::pinch(centre, 100, 250);
    // These rows are full screen except the last three. In full screen, a one-finger stroke on a
    // fitted picture does nothing, so the viewer has no paging. In the window, one finger moves
    // the window until the picture is zoomed, and then it drags the picture.
    QTest::newRow("pinch out") << false << Gestures{} << Gesture::pinch(QPointF(600, 500), 100, 250) << "larger"
                               << QPoint();
    QTest::newRow("pinch out past natural")
        << false << Gestures{} << Gesture::pinch(centre, 60, 600) << "natural" << QPoint();
    QTest::newRow("pinch in past fitted")
        << false << Gestures{pinchOut} << Gesture::pinch(centre, 400, 50) << "fitted" << QPoint();
    QTest::newRow("two-finger pan") << false << Gestures{pinchOut}
                                    << Gesture::pinch(centre, 150, 150, QPointF(100, -40)) << "larger" << QPoint();
    QTest::newRow("zoomed: one finger drags")
        << false << Gestures{pinchOut} << Gesture::stroke(QPointF(300, 300), QPointF(500, 420)) << "larger" << QPoint();
    QTest::newRow("fitted: one finger does nothing")
        << false << Gestures{} << Gesture::stroke(QPointF(300, 300), QPointF(600, 320)) << "fitted" << QPoint();
    QTest::newRow("double tap after a pinch")
        << false << Gestures{pinchOut} << Gesture::doubleTap(centre) << "fitted" << QPoint();
    QTest::newRow("long press") << false << Gestures{pinchOut} << Gesture::longPress(centre) << "unchanged" << QPoint();
    // The window: 400x400 at 200,200; its picture box at 1,36 in it.
    QTest::newRow("window: one finger moves it")
        << true << Gestures{} << Gesture::stroke(QPointF(150, 150), QPointF(90, 190)) << "fitted" << QPoint(-60, 40);
    QTest::newRow("window: pinch out") << true << Gestures{} << Gesture::pinch(QPointF(200, 200), 60, 120) << "larger"
                                       << QPoint();
    QTest::newRow("window, zoomed: one finger drags")
        << true << Gestures{Gesture::pinch(QPointF(200, 200), 60, 120)}
        << Gesture::stroke(QPointF(150, 150), QPointF(90, 190)) << "larger" << QPoint();
}

void TestTouch::viewerGestures()
{
    QFETCH(bool, windowed);
    QFETCH(Gestures, before);
    QFETCH(Gesture, gesture);
    QFETCH(QString, zoom);
    QFETCH(QPoint, windowMoved);
    appState().config.chuangkou = true;
    appState().config.jishi = true;
    ViewerWindow viewer(m_run->makePicture(QStringLiteral("题库/语文01.jpg"), kPicture));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // The window rows switch the layout before reading the fitted box, so that fitted is the box
    // as the window shows it. isFullScreenLayout is checked below to be false for them.
    if (windowed)
        viewer.toggleViewerLayout();
    PictureBox* box = viewer.pictureBox();
    const QRect fitted = box->geometry();
    for (const Gesture& g : before)
        perform(&viewer, m_clock, g);
    const QRect start = box->geometry();
    // The window's place is read after the earlier gestures, so windowMoved counts only the row's
    // own gesture.
    const QPoint windowAt = viewer.pos();

    perform(&viewer, m_clock, gesture);

    const QRect now = box->geometry();
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.isFullScreenLayout(), !windowed);
    QCOMPARE(viewer.pos(), windowAt + windowMoved);
    // No gesture on the viewer may show a message.
    QVERIFY(dialogs::shownMessages().isEmpty());
    QVERIFY(!box->isDecodingHeld());
    checkZoom(zoom, box, now, start, fitted);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(box->pictureRect().width() <= kPicture.width());

    if (gesture.kind == Gesture::Pinch && zoom == QLatin1String("larger")) {
        // The gesture point is in viewer coordinates. The anchor check maps it into 外形框1, treating
        // the box's geometry as being in that widget's coordinates.
        const QPointF at = viewer.findChild<QWidget*>(QStringLiteral("外形框1"))->mapFrom(&viewer, gesture.at);
        const QPointF fraction = fractionIn(start, at);
        const QPointF under = now.topLeft() + QPointF(fraction.x() * now.width(), fraction.y() * now.height());
        const QPointF middle = at + gesture.to;
        QVERIFY(std::hypot(under.x() - middle.x(), under.y() - middle.y()) < 3);
    }
    // In the viewer, a zoomed drag moves the box by exactly the stroke, whether or not the finger
    // stays inside the window.
    if (gesture.kind == Gesture::Stroke && zoom == QLatin1String("larger"))
        QCOMPARE(now, start.translated((gesture.to - gesture.at).toPoint()));
}

void TestTouch::viewerControlsTakeFingers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<QString>("after"); // closed, asked, minimized, windowed, full screen, moved
    // The two 关闭 rows tap the same button. Their answer to the question is chosen at the
    // setNextAnswers call from the data tag's ending, and the "asked" row stays open and full
    // screen.
    QTest::newRow("关闭, yes") << "超级按钮_关闭" << false << "closed";
    QTest::newRow("关闭, no") << "超级按钮_关闭" << false << "asked";
    QTest::newRow("最小化") << "超级按钮_查看_临时缩小" << false << "minimized";
    QTest::newRow("窗口化") << "超级按钮_查看_窗口化" << false << "windowed";
    QTest::newRow("□") << "超级链接框_窗口化" << false << "windowed";
    QTest::newRow("□ in the window") << "超级链接框_窗口化" << true << "full screen";
    QTest::newRow("title bar in the window") << "图片框_标题栏" << true << "moved";
    QTest::newRow("title text in the window") << "透明标签_标题" << true << "moved";
}

void TestTouch::viewerControlsTakeFingers()
{
    QFETCH(QString, name);
    QFETCH(bool, windowed);
    QFETCH(QString, after);
    appState().config.chuangkou = true;
    ViewerWindow viewer(m_run->makePicture(QStringLiteral("题库/语文01.jpg"), kPicture));
    int destroyed = 0;
    // This counts willBeDestroyed, so that only the "closed" row shows exactly one.
    connect(&viewer, &ViewerWindow::willBeDestroyed, this, [&destroyed] { ++destroyed; });
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    if (windowed)
        viewer.toggleViewerLayout();
    // One answer is queued for the next question. Rows that ask nothing leave it unused.
    dialogs::setNextAnswers({QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("no"))
                                 ? dialogs::AnswerNo
                                 : dialogs::AnswerYes});
    QWidget* target = viewer.findChild<QWidget*>(name);
    const QPoint windowAt = viewer.pos();

    // The title rows drag 50,30 from a point 10,8 inside the target, and the window must follow by
    // the same amount. Every other row is a single tap at the target's centre.
    if (after == QLatin1String("moved")) {
        const QPointF at = target->mapTo(&viewer, QPoint(10, 8));
        perform(&viewer, m_clock, Gesture::stroke(at, at + QPointF(50, 30)));
    } else {
        tapOn(target, m_clock);
    }

    QCOMPARE(viewer.isVisible(), after != QLatin1String("closed"));
    QCOMPARE(destroyed, after == QLatin1String("closed") ? 1 : 0);
    // Only the close button shows a message.
    QCOMPARE(dialogs::shownMessages().size(), name == QStringLiteral("超级按钮_关闭") ? 1 : 0);
    if (after == QLatin1String("minimized"))
        QVERIFY(viewer.isMinimized());
    if (after == QLatin1String("windowed") || after == QLatin1String("moved"))
        QVERIFY(!viewer.isFullScreenLayout());
    if (after == QLatin1String("full screen") || after == QLatin1String("asked"))
        QVERIFY(viewer.isFullScreenLayout());
    if (after == QLatin1String("moved"))
        QCOMPARE(viewer.pos(), windowAt + QPoint(50, 30));
}

void TestTouch::pinchDecodesOnceWhenTheFingersLift()
{
    // A large photo is decoded for the box, not at its own size; growing
    // the box under the fingers shows those pixels scaled, and only the
    // lift decodes the file again, for the size reached.
    const QSize photo(3000, 2000);
    ViewerWindow viewer(m_run->makePicture(QStringLiteral("题库/语文01.jpg"), photo));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    PictureBox* box = viewer.pictureBox();
    const qint64 decoded = box->image().cacheKey();
    const QSize fittedImage = box->image().size();
    // The fitted decode must be under half the photo's width, so that a decode at the grown size
    // could be told from it.
    QVERIFY(fittedImage.width() < photo.width() / 2);

    Fingers fingers(&viewer, m_clock);
    fingers.down(0, QPointF(350, 400)).down(1, QPointF(450, 400)).send();
    // The fingers spread from 100 to 100+30*10 = 400 apart, four times. After every step, decoding
    // is held and the same image (the same cacheKey) is only being scaled.
    for (int step = 1; step <= 10; ++step) {
        fingers.move(0, QPointF(350 - 15 * step, 400)).move(1, QPointF(450 + 15 * step, 400)).send();
        QVERIFY(box->isDecodingHeld());
        QCOMPARE(box->image().cacheKey(), decoded);
    }
    // The pinch has grown the box to more than twice the viewer's width.
    QVERIFY(box->width() > 2 * viewer.width());
    fingers.up(0).up(1).send();

    QVERIFY(!box->isDecodingHeld());
    // The lift brings a new image, sized for the box's decodeSize as picture::displayRect gives it
    // for the photo.
    QVERIFY(box->image().cacheKey() != decoded);
    QCOMPARE(box->image().size(), picture::displayRect(photo, box->decodeSize()).size());
}

// What Windows sends beside a touch: mouse events of the same finger. The
// picture's touch handler has dealt with the finger already.
void TestTouch::mouseMadeOfAFingerIsNotTakenTwice_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("fromFinger");
    // Each window gets a real mouse drag and a drag that the system made from a finger.
    QTest::newRow("preview, mouse") << true << false;
    QTest::newRow("preview, finger") << true << true;
    QTest::newRow("window, mouse") << false << false;
    QTest::newRow("window, finger") << false << true;
}

void TestTouch::mouseMadeOfAFingerIsNotTakenTwice()
{
    QFETCH(bool, preview);
    QFETCH(bool, fromFinger);
    const QString picture = m_run->makePicture(QStringLiteral("题库/语文01.jpg"), kPicture);
    appState().imageToShow = picture;
    appState().config.chuangkou = true;
    // Both windows are held as a QDialog, so one drag sequence can go to either.
    std::unique_ptr<QDialog> window;
    if (preview)
        window = std::make_unique<bank::PreviewWindow>(1, 0, [picture](int) { return picture; });
    else
        window = std::make_unique<ViewerWindow>(picture);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The viewer is switched to its windowed layout, where a mouse drag on the picture moves the
    // window.
    if (!preview)
        static_cast<ViewerWindow*>(window.get())->toggleViewerLayout();
    auto* box = window->findChild<PictureBox*>();
    const QPoint boxAt = box->pos();
    const QPoint windowAt = window->pos();

    // A finger-made event carries the touch device and the system-synthesized source. A real one
    // carries the primary pointing device and no synthesis.
    const QPointingDevice* device = fromFinger ? touchScreen() : QPointingDevice::primaryPointingDevice();
    const Qt::MouseEventSource source = fromFinger ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized;
    const QPoint at(100, 100);
    const QPoint delta(40, 30);
    // Press, move and release are sent straight to the box with positions in its own coordinates,
    // so they skip the window and any touch handling. Only the events' source and device tell them
    // apart.
    QMouseEvent press(QEvent::MouseButtonPress, at, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, source, device);
    QApplication::sendEvent(box, &press);
    QMouseEvent move(QEvent::MouseMove, at + delta, at + delta, box->mapToGlobal(at + delta), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier, source, device);
    QApplication::sendEvent(box, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at + delta, at + delta, box->mapToGlobal(at + delta),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier, source, device);
    QApplication::sendEvent(box, &release);

    // The mouse drags the picture in the preview and the window in the viewer.
    const QPoint moved = fromFinger ? QPoint() : delta;
    QCOMPARE(box->pos(), preview ? boxAt + moved : boxAt);
    QCOMPARE(window->pos(), preview ? windowAt : windowAt + moved);
}

// QTEST_MAIN makes the QApplication and runs TestTouch. The moc include is needed because this
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestTouch)
#include "tst_touch.moc"
