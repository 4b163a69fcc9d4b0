// The floating button and its card: where the button snaps and is kept, its
// gestures by mouse and by finger, and the card's clicker keys and notice.
// On Qt's offscreen platform: one screen of 800x800, nobody else's window.

#include "base/Screens.h"
#include "floating/DrawCard.h"
#include "floating/FloatPlacement.h"
#include "floating/FloatingButton.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using floatplace::Place;
using floatplace::Side;

namespace {
using Areas = QList<QRect>;

// Work areas in global coordinates. kRight begins at x 1000, where kLeft ends, and kBelow begins
// at y 700, so the seams between them lie on those lines.
const QRect kLeft(0, 0, 1000, 700);      // a laptop, its task bar below
const QRect kRight(1000, 0, 1920, 1040); // a projector beside it
const QRect kBelow(0, 700, 1000, 700);   // a screen under the laptop
const QSize kSize(64, 64);

// Presses, moves and releases by mouse or by finger, in the button's own
// coordinates at the time of each step (it moves under the pointer).
class Pointer {
public:
    // A touch device is created only for finger input; for mouse input m_device stays null and is
    // never read.
    Pointer(QWidget* target, bool finger) : m_target(target), m_finger(finger)
    {
        if (finger)
            m_device = QTest::createTouchDevice();
    }
    // Touch point id 0 is used for press, move and release alike, so the three calls make up one
    // touch sequence. Each QTest::touchEvent sequence is sent when its temporary is destroyed at
    // the end of the statement.
    void press(const QPoint& at)
    {
        if (m_finger)
            QTest::touchEvent(m_target, m_device).press(0, at, m_target);
        else
            QTest::mousePress(m_target, Qt::LeftButton, {}, at);
    }
    // No button is passed to mouseMove, so a mouse drag relies on the pressed state left by press.
    void move(const QPoint& at)
    {
        if (m_finger)
            QTest::touchEvent(m_target, m_device).move(0, at, m_target);
        else
            QTest::mouseMove(m_target, at);
    }
    void release(const QPoint& at)
    {
        if (m_finger)
            QTest::touchEvent(m_target, m_device).release(0, at, m_target);
        else
            QTest::mouseRelease(m_target, Qt::LeftButton, {}, at);
    }

private:
    QWidget* m_target;
    bool m_finger;
    // Null when the pointer acts by mouse.
    QPointingDevice* m_device = nullptr;
};
} // namespace

// Each _data slot fills the rows that the slot of the same name reads through QFETCH. init and
// cleanup run around every row.
class TestFloating : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void snap_data();
    void snap();
    void refit_data();
    void refit();
    void cardBeside_data();
    void cardBeside();

    void gestures_data();
    void gestures();
    void rightClickAsksForTheMenu();
    void quickSecondTapCounts();
    void placeKeptAcrossRestarts();

    void cardKeys_data();
    void cardKeys();
    void noticeClosesItself();

private:
    std::unique_ptr<QTemporaryDir> m_settings;
};

// Each test row gets its own empty settings folder, so a place kept by one row is never seen by
// the next.
void TestFloating::init()
{
    m_settings = std::make_unique<QTemporaryDir>();
    screens::setSettingsFolder(m_settings->path());
}

void TestFloating::cleanup()
{
    // The program is pointed away from the folder before reset deletes the temporary directory and
    // its files.
    screens::setSettingsFolder(QString());
    m_settings.reset();
}

// Traces with kLeft: in "right half" the centre x is 632, past the middle at 500, so the button
// goes to the right edge at 1000 − 64 = 936. In "bottom edge" y 680 is pulled up to 700 − 64 =
// 636. Across the seam, the centre at 992 picks kLeft and the one at 1012 picks kRight.
void TestFloating::snap_data()
{
    QTest::addColumn<QRect>("button");
    QTest::addColumn<Areas>("areas");
    QTest::addColumn<int>("primary");
    QTest::addColumn<QRect>("snapped");

    const Areas one{kLeft};
    const Areas sideBySide{kLeft, kRight};
    const Areas stacked{kLeft, kBelow};
    QTest::newRow("left half") << QRect(300, 200, 64, 64) << one << 0 << QRect(0, 200, 64, 64);
    QTest::newRow("right half") << QRect(600, 200, 64, 64) << one << 0 << QRect(936, 200, 64, 64);
    QTest::newRow("top edge") << QRect(300, -30, 64, 64) << one << 0 << QRect(0, 0, 64, 64);
    QTest::newRow("bottom edge, over the task bar") << QRect(700, 680, 64, 64) << one << 0 << QRect(936, 636, 64, 64);
    QTest::newRow("past the left edge") << QRect(-50, 300, 64, 64) << one << 0 << QRect(0, 300, 64, 64);
    QTest::newRow("past the right edge") << QRect(990, 300, 64, 64) << one << 0 << QRect(936, 300, 64, 64);
    QTest::newRow("top left corner") << QRect(-20, -20, 64, 64) << one << 0 << QRect(0, 0, 64, 64);
    QTest::newRow("bottom right corner") << QRect(960, 660, 64, 64) << one << 0 << QRect(936, 636, 64, 64);
    QTest::newRow("far past a corner") << QRect(-5000, 9000, 64, 64) << one << 0 << QRect(0, 636, 64, 64);
    QTest::newRow("right screen, its left half")
        << QRect(1500, 500, 64, 64) << sideBySide << 0 << QRect(1000, 500, 64, 64);
    QTest::newRow("right screen, past its right edge")
        << QRect(2900, 1030, 64, 64) << sideBySide << 0 << QRect(2856, 976, 64, 64);
    QTest::newRow("across the seam, centre on the left")
        << QRect(960, 100, 64, 64) << sideBySide << 0 << QRect(936, 100, 64, 64);
    QTest::newRow("across the seam, centre on the right")
        << QRect(980, 100, 64, 64) << sideBySide << 0 << QRect(1000, 100, 64, 64);
    // The centre (332, 1232) lies below both areas. kLeft is 532 pixels above it; kRight is 668
    // pixels to the side and 192 above. So kLeft is taken under any usual distance, and the centre
    // x 332 puts the button on its left edge.
    QTest::newRow("below a shorter screen: the nearest")
        << QRect(300, 1200, 64, 64) << sideBySide << 0 << QRect(0, 636, 64, 64);
    QTest::newRow("stacked, the lower one") << QRect(800, 1000, 64, 64) << stacked << 0 << QRect(936, 1000, 64, 64);
    QTest::newRow("stacked, over the seam") << QRect(100, 690, 64, 64) << stacked << 0 << QRect(0, 700, 64, 64);
    // 50 pixels above one area and below the other.
    const Areas apart{kLeft, QRect(0, 799, 1000, 700)};
    // The same button and areas with primary 1 and then 0 land in different areas, so in this case
    // the primary index alone decides.
    QTest::newRow("equally near: the primary") << QRect(300, 718, 64, 64) << apart << 1 << QRect(0, 799, 64, 64);
    QTest::newRow("equally near: the primary, other order")
        << QRect(300, 718, 64, 64) << apart << 0 << QRect(0, 636, 64, 64);
    // A button larger than its area keeps its size and is put at the area's top left corner. With
    // no areas at all, the rectangle comes back unchanged.
    QTest::newRow("larger than the screen") << QRect(400, 300, 1200, 800) << one << 0 << QRect(0, 0, 1200, 800);
    QTest::newRow("no screen at all") << QRect(10, 10, 64, 64) << Areas{} << 0 << QRect(10, 10, 64, 64);
}

void TestFloating::snap()
{
    QFETCH(QRect, button);
    QFETCH(Areas, areas);
    QFETCH(int, primary);
    QFETCH(QRect, snapped);
    QCOMPARE(floatplace::snap(button, areas, primary), snapped);
}

// The button lies on a listed screen in the first and third rows and is only fitted to that
// screen's area. In the third row this puts it on the left edge even though the kept side is
// Right. In the second row it lies on no screen, so the kept side and fraction are applied to the
// primary area.
void TestFloating::refit_data()
{
    QTest::addColumn<QRect>("button");
    QTest::addColumn<Areas>("screens");
    QTest::addColumn<Areas>("areas");
    QTest::addColumn<QRect>("fitted");

    // The kept place: right edge, half way down.
    QTest::newRow("screen still there, its task bar grew") << QRect(936, 650, 64, 64) << Areas{QRect(0, 0, 1000, 740)}
                                                           << Areas{QRect(0, 0, 1000, 600)} << QRect(936, 536, 64, 64);
    QTest::newRow("its screen gone: the primary")
        << QRect(2856, 100, 64, 64) << Areas{QRect(0, 0, 1000, 740)} << Areas{kLeft} << QRect(936, 318, 64, 64);
    QTest::newRow("over the task bar of a screen still there")
        << QRect(300, 700, 64, 64) << Areas{QRect(0, 0, 1000, 740)} << Areas{kLeft} << QRect(0, 636, 64, 64);
}

void TestFloating::refit()
{
    QFETCH(QRect, button);
    QFETCH(Areas, screens);
    QFETCH(Areas, areas);
    QFETCH(QRect, fitted);
    // The fraction places the button's centre: half of kLeft's 700 is 350, less 32 gives y 318 in
    // the second row.
    const Place place{QStringLiteral("HDMI-1"), Side::Right, 0.5};
    QCOMPARE(floatplace::refit(button, place, screens, areas, 0), fitted);
}

// Traces with the 260x150 card: docked right gives x = 936 − 8 − 260 = 668, and the card is
// centred on the button, y = 300 + 32 − 75 = 257. At the top, −43 is clamped to 0. At the bottom,
// 593 is clamped to 700 − 150 = 550. With no button the card is centred: (1000 − 260) / 2 = 370,
// (700 − 150) / 2 = 275.
void TestFloating::cardBeside_data()
{
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QRect>("card");

    // The card is 260x150, the area kLeft; 8 pixels between.
    QTest::newRow("docked right: card to its left") << QRect(936, 300, 64, 64) << QRect(668, 257, 260, 150);
    QTest::newRow("docked left: card to its right") << QRect(0, 300, 64, 64) << QRect(72, 257, 260, 150);
    QTest::newRow("at the top: card inside") << QRect(936, 0, 64, 64) << QRect(668, 0, 260, 150);
    QTest::newRow("at the bottom: card inside") << QRect(0, 636, 64, 64) << QRect(72, 550, 260, 150);
    QTest::newRow("no button: centred") << QRect() << QRect(370, 275, 260, 150);
}

void TestFloating::cardBeside()
{
    QFETCH(QRect, button);
    QFETCH(QRect, card);
    QCOMPARE(floatplace::cardBeside(button, QSize(260, 150), kLeft), card);
}

void TestFloating::gestures_data()
{
    QTest::addColumn<bool>("finger");
    QTest::addColumn<QPoint>("moveBy"); // from the press, before the release
    QTest::addColumn<bool>("hold");     // until the long press has fired
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("menus");
    QTest::addColumn<QPoint>("endsAt"); // the top left corner after it

    // Shown at the default place of the 800x800 screen: right edge, two
    // thirds down.
    const QPoint home(736, 501);
    for (const bool finger : {false, true}) {
        const QByteArray by = finger ? " by finger" : " by mouse";
        // A move of (2, 1) still counts as a tap.
        QTest::newRow("tap" + by) << finger << QPoint() << false << 1 << 0 << home;
        QTest::newRow("tap with a tremble" + by) << finger << QPoint(2, 1) << false << 1 << 0 << home;
        // (−500, −300) from home gives (236, 201). The centre x 268 is left of the middle at 400,
        // so the button snaps to x 0. The short drag's centre at 668 stays right and snaps back to
        // 736.
        QTest::newRow("drag to the left half" + by)
            << finger << QPoint(-500, -300) << false << 0 << 0 << QPoint(0, 201);
        QTest::newRow("short drag, back to the right" + by)
            << finger << QPoint(-100, 50) << false << 0 << 0 << QPoint(736, 551);
        QTest::newRow("dragged right past the edge" + by) << finger << QPoint(300, 0) << false << 0 << 0 << home;
        // 501 + 900 is clamped to 800 − 64 = 736.
        QTest::newRow("dragged off the bottom" + by) << finger << QPoint(0, 900) << false << 0 << 0 << QPoint(736, 736);
        QTest::newRow("long press" + by) << finger << QPoint() << true << 0 << 1 << home;
        // After the long press has fired, a move no longer drags the button, so it ends at home.
        QTest::newRow("long press, then moved" + by) << finger << QPoint(-300, 0) << true << 0 << 1 << home;
    }
}

void TestFloating::gestures()
{
    QFETCH(bool, finger);
    QFETCH(QPoint, moveBy);
    QFETCH(bool, hold);
    QFETCH(int, taps);
    QFETCH(int, menus);
    QFETCH(QPoint, endsAt);

    FloatingButton button;
    button.showAtKeptPlace();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.pos(), QPoint(736, 501));
    QSignalSpy tapped(&button, &FloatingButton::tapped);
    QSignalSpy menu(&button, &FloatingButton::menuRequested);

    Pointer pointer(&button, finger);
    const QPoint centre(32, 32);
    pointer.press(centre);
    // The hold rows wait here until the menu signal has come, before any move.
    if (hold)
        QTRY_COMPARE(menu.count(), 1);
    // In steps, as a hand moves; each step is given where the button is now.
    const QPoint start = button.pos();
    for (int step = 1; step <= 4; ++step)
        pointer.move(centre + start + moveBy * step / 4 - button.pos());
    pointer.release(centre + start + moveBy - button.pos());

    QCOMPARE(tapped.count(), taps);
    QCOMPARE(menu.count(), menus);
    if (menus)
        QCOMPARE(menu.first().first().toPoint(), QPoint(768, 533));
    QCOMPARE(button.pos(), endsAt);
}

void TestFloating::rightClickAsksForTheMenu()
{
    FloatingButton button;
    button.showAtKeptPlace();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy tapped(&button, &FloatingButton::tapped);
    QSignalSpy menu(&button, &FloatingButton::menuRequested);
    QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(10, 20));
    QCOMPARE(menu.count(), 1);
    // A right click reports the clicked point in global coordinates: 736 + 10, 501 + 20. No tap is
    // counted for it.
    QCOMPARE(menu.first().first().toPoint(), QPoint(746, 521));
    QCOMPARE(tapped.count(), 0);
}

void TestFloating::quickSecondTapCounts()
{
    FloatingButton button;
    button.showAtKeptPlace();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy tapped(&button, &FloatingButton::tapped);
    // Through the window, as the system delivers them: the second press is
    // a double click.
    QTest::mouseDClick(button.windowHandle(), Qt::LeftButton, {}, QPoint(32, 32));
    // The double click event that follows the second press is counted as a tap of its own, making
    // two.
    QCOMPARE(tapped.count(), 2);
}

void TestFloating::placeKeptAcrossRestarts()
{
    {
        FloatingButton first;
        first.showAtKeptPlace();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        Pointer mouse(&first, false);
        mouse.press(QPoint(32, 32));
        // Each point is relative to where the button is now. The first move takes it to (504,
        // 369); the second puts the pointer at global (104, 169), so the corner goes to (72, 137)
        // and the release snaps it to the left edge.
        mouse.move(QPoint(-200, -100));
        mouse.move(QPoint(-400, -200));
        mouse.release(QPoint(-400, -200));
        QCOMPARE(first.pos(), QPoint(0, 137));
    }
    FloatingButton second;
    second.showAtKeptPlace();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QCOMPARE(second.pos(), QPoint(0, 137));

    // A screen that is not connected here: the primary one, same edge and height.
    QVERIFY(floatplace::keepPlace({QStringLiteral("no such screen"), Side::Right, 0.25}));
    FloatingButton third;
    third.showAtKeptPlace();
    // On the primary screen the centre goes to a quarter of 800, which is 200; less 32, that gives
    // y 168.
    QCOMPARE(third.pos(), QPoint(736, 168));
    // Showing the button on another screen leaves the kept screen name as it was.
    QCOMPARE(floatplace::keptPlace().screen, QStringLiteral("no such screen"));
}

void TestFloating::cardKeys_data()
{
    QTest::addColumn<QString>("state"); // rolling, settled or notice
    QTest::addColumn<int>("key");       // 0: a tap on the card
    QTest::addColumn<int>("views");
    QTest::addColumn<int>("dismissals");

    QTest::newRow("settled, PageDown") << "settled" << int(Qt::Key_PageDown) << 1 << 0;
    QTest::newRow("settled, Right") << "settled" << int(Qt::Key_Right) << 1 << 0;
    QTest::newRow("settled, tap") << "settled" << 0 << 1 << 0;
    // Only a settled card opens the view. PageUp and Esc dismiss it, and other keys do nothing.
    // While rolling, only PageUp dismisses. A notice is dismissed by any of these.
    QTest::newRow("settled, PageUp") << "settled" << int(Qt::Key_PageUp) << 0 << 1;
    QTest::newRow("settled, Esc") << "settled" << int(Qt::Key_Escape) << 0 << 1;
    QTest::newRow("settled, a letter") << "settled" << int(Qt::Key_A) << 0 << 0;
    QTest::newRow("rolling, PageDown") << "rolling" << int(Qt::Key_PageDown) << 0 << 0;
    QTest::newRow("rolling, tap") << "rolling" << 0 << 0 << 0;
    QTest::newRow("rolling, PageUp") << "rolling" << int(Qt::Key_PageUp) << 0 << 1;
    QTest::newRow("notice, PageDown") << "notice" << int(Qt::Key_PageDown) << 0 << 1;
    QTest::newRow("notice, PageUp") << "notice" << int(Qt::Key_PageUp) << 0 << 1;
    QTest::newRow("notice, tap") << "notice" << 0 << 0 << 1;
}

void TestFloating::cardKeys()
{
    QFETCH(QString, state);
    QFETCH(int, key);
    QFETCH(int, views);
    QFETCH(int, dismissals);

    DrawCard card;
    QSignalSpy viewed(&card, &DrawCard::viewRequested);
    QSignalSpy dismissed(&card, &DrawCard::dismissed);
    card.placeBeside(nullptr, nullptr);
    if (state == QLatin1String("notice")) {
        card.showNotice(QStringLiteral("“数学”的题目已经抽完了。"));
    } else {
        card.showRolling(QStringLiteral("数学"), QStringLiteral("7"));
        if (state == QLatin1String("settled"))
            card.showSettled(QStringLiteral("数学"), QStringLiteral("03"));
    }
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    if (key)
        QTest::keyClick(&card, Qt::Key(key));
    else
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(130, 75));
    QCOMPARE(viewed.count(), views);
    QCOMPARE(dismissed.count(), dismissals);
    // The card stays open only when neither signal has fired.
    QCOMPARE(card.isVisible(), views + dismissals == 0);
}

void TestFloating::noticeClosesItself()
{
    // The notice time is shared by all cards. It is shortened for this test and set to 3000 at its
    // end, so later tests see that value.
    DrawCard::setNoticeMs(50);
    DrawCard card;
    QSignalSpy dismissed(&card, &DrawCard::dismissed);
    card.showNotice(QStringLiteral("“数学”的题目已经抽完了。"));
    QCOMPARE(card.findChild<QWidget*>(QStringLiteral("标签_通知"))->property("text").toString(),
             QStringLiteral("“数学”的题目已经抽完了。"));
    QTRY_COMPARE(dismissed.count(), 1);
    QVERIFY(!card.isVisible());
    // A draw after a notice is not cut short by the notice's time.
    card.showNotice(QStringLiteral("“语文”的题目已经抽完了。"));
    // Showing a draw stops the notice's timer: 200 ms passes, well beyond the 50 ms, with no
    // second dismissal.
    card.showRolling(QStringLiteral("语文"), QStringLiteral("2"));
    QTest::qWait(200);
    QCOMPARE(dismissed.count(), 1);
    QVERIFY(card.isVisible());
    DrawCard::setNoticeMs(3000);
}

QTEST_MAIN(TestFloating)
#include "tst_floating.moc"
