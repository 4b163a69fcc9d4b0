// The drawn-question viewer: its clock text, its two layouts, and the window
// itself (controls by configuration, closing, the clock, the picture).

#include "TestSupport.h"

#include "base/AppState.h"
#include "draw/ViewerLayout.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using viewer::Layout;

// Every test function and data row gets a fresh TestRun: it is built in init and dropped in
// cleanup, so the pictures and run folder one row makes do not reach the next.
class TestViewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formatElapsed_data();
    void formatElapsed();
    void windowedLayoutOn1366x768();
    void fullScreenLayoutDoublesAShrunkClock();

    void controlsFollowTheConfiguration_data();
    void controlsFollowTheConfiguration();
    void closeAsksFirst();
    void keysCloseWithoutAskingOrDoNothing_data();
    void keysCloseWithoutAskingOrDoNothing();
    void closingHandlersRunWhileStillModal();
    void clockCountsOnAMonotonicClock();
    void toggleSwitchesLayouts();
    void dragMovesTheWindowedViewer_data();
    void dragMovesTheWindowedViewer();
    void prefetchedPictureOnlyWhenItMatches_data();
    void prefetchedPictureOnlyWhenItMatches();

private:
    // This is owned by the current test function and is null between cleanup and the next init.
    // makePicture and runDir are called on it.
    std::unique_ptr<TestRun> m_run;
};

void TestViewer::init()
{
    // Qt Test calls init before each test function and before each data row, so every row starts
    // with its own TestRun.
    m_run = std::make_unique<TestRun>();
}

void TestViewer::cleanup()
{
    // Reset here so the TestRun is destroyed before the next row's init builds another.
    m_run.reset();
}

// The rows fix two-digit hh:mm:ss fields and the carry at 59 seconds and 59 minutes.
void TestViewer::formatElapsed_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << qint64(0) << QStringLiteral("00:00:00");
    QTest::newRow("59 s") << qint64(59) << QStringLiteral("00:00:59");
    QTest::newRow("60 s") << qint64(60) << QStringLiteral("00:01:00");
    QTest::newRow("59 min 59 s") << qint64(3599) << QStringLiteral("00:59:59");
    QTest::newRow("an hour") << qint64(3600) << QStringLiteral("01:00:00");
    QTest::newRow("a day less a second") << qint64(86399) << QStringLiteral("23:59:59");
    // 25 hours (90000 s) must read 01:00:00. Hours wrap at 24 instead of growing past two digits.
    QTest::newRow("25 hours") << qint64(25 * 3600) << QStringLiteral("01:00:00");
}

void TestViewer::formatElapsed()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(viewer::formatElapsed(seconds), expected);
}

void TestViewer::windowedLayoutOn1366x768()
{
    // The clock metrics passed here are the full-screen ones: 200x50 at point size 36. The
    // windowed viewer is half the screen each way (683x384) and centred. (1366-683)/2 = 341.5 is
    // expected as 341, and (768-384)/2 = 192.
    const Layout l = viewer::windowedLayout(QRect(0, 0, 1366, 768), {QSize(200, 50), 36});
    QCOMPARE(l.window, QRect(341, 192, 683, 384));
    QCOMPARE(l.frame, QRect(0, 0, 683, 384));
    QCOMPARE(l.titleBar, QRect(0, 0, 683, 36));
    // The picture sits below the 36-pixel title bar with a one-pixel margin on the left, right and
    // bottom: 683-2 = 681 wide and 384-36-2 = 346 high.
    QCOMPARE(l.picture, QRect(1, 36, 681, 346));
    // Close is 60x36 and flush with the right edge (683-60 = 623), ending one pixel above the
    // bottom (347+36 = 383). Minimize and toggle are 60x24 at y = 384-24-1 = 359, one pixel apart
    // (1+60+1 = 62). The clock is half size: 100x25 at 18 points.
    QCOMPARE(l.closeButton, QRect(623, 347, 60, 36));
    QCOMPARE(l.toggleLink, QRect(633, 1, 50, 30));
    QCOMPARE(l.minimizeButton, QRect(1, 359, 60, 24));
    QCOMPARE(l.toggleButton, QRect(62, 359, 60, 24));
    QCOMPARE(l.clock, QRect(0, 36, 100, 25));
    QCOMPARE(l.clockPointSize, 18);
}

void TestViewer::fullScreenLayoutDoublesAShrunkClock()
{
    const QRect screen(0, 0, 1366, 768);
    // When full-size clock metrics go in, they come back unchanged. The picture is 1366-2 by
    // 768-36-2, and close ends one pixel above the screen's bottom (731+36 = 767).
    const Layout first = viewer::fullScreenLayout(screen, {QSize(200, 50), 36}, 36);
    QCOMPARE(first.window, screen);
    QCOMPARE(first.picture, QRect(1, 36, 1364, 730));
    QCOMPARE(first.closeButton, QRect(1306, 731, 60, 36));
    QCOMPARE(first.clock, QRect(0, 36, 200, 50));
    QCOMPARE(first.clockPointSize, 36);

    // Here the halved clock from windowedLayout (100x25, 18) goes in, and the expected result is
    // doubled back to 200x50 at 36. So going windowed and back restores the clock.
    const Layout back = viewer::fullScreenLayout(screen, {QSize(100, 25), 18}, 36);
    QCOMPARE(back.clock, QRect(0, 36, 200, 50));
    QCOMPARE(back.clockPointSize, 36);
}

void TestViewer::controlsFollowTheConfiguration_data()
{
    // jishi should decide the clock label's visibility. chuangkou should decide the visibility of
    // the two window buttons and the link.
    QTest::addColumn<bool>("jishi");
    QTest::addColumn<bool>("chuangkou");
    QTest::newRow("clock and window controls") << true << true;
    QTest::newRow("neither") << false << false;
    QTest::newRow("clock only") << true << false;
}

void TestViewer::controlsFollowTheConfiguration()
{
    QFETCH(bool, jishi);
    QFETCH(bool, chuangkou);
    // These are set before the viewer is built and shown, so the checks right after show see the
    // row's values.
    appState().config.jishi = jishi;
    appState().config.chuangkou = chuangkou;
    const QString picture = m_run->makePicture(QStringLiteral("题库/语文01.jpg"), QSize(120, 90));

    ViewerWindow viewer(picture);
    viewer.show();
    QCOMPARE(viewer.windowTitle(), QStringLiteral("最小化——Tarvin抽题系统"));
    QVERIFY(!viewer.windowIcon().isNull());
    QVERIFY(viewer.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(viewer.windowModality(), Qt::ApplicationModal);
    // With either setting, the viewer opens frameless, application-modal and in the full-screen
    // layout, with the primary screen's geometry.
    QVERIFY(viewer.isFullScreenLayout());
    QCOMPARE(viewer.geometry(), QGuiApplication::primaryScreen()->geometry());
    QCOMPARE(viewer.pictureBox()->naturalSize(), QSize(120, 90));
    // Controls are found by object name. The close button is visible in every row. The clock timer
    // is active even in the row where the clock label is hidden.
    QCOMPARE(child<QLabel>(&viewer, "透明标签_计时")->isVisible(), jishi);
    QCOMPARE(child<QPushButton>(&viewer, "超级按钮_查看_临时缩小")->isVisible(), chuangkou);
    QCOMPARE(child<QPushButton>(&viewer, "超级按钮_查看_窗口化")->isVisible(), chuangkou);
    QCOMPARE(child<QLabel>(&viewer, "超级链接框_窗口化")->isVisible(), chuangkou);
    QVERIFY(child<QPushButton>(&viewer, "超级按钮_关闭")->isVisible());
    QVERIFY(viewer.findChild<QTimer*>(QStringLiteral("时钟_题目计时"))->isActive());
}

void TestViewer::closeAsksFirst()
{
    // An empty path: this test looks only at closing, not at the picture.
    ViewerWindow viewer{QString()};
    int destroyed = 0;
    connect(&viewer, &ViewerWindow::willBeDestroyed, this, [&destroyed] { ++destroyed; });
    viewer.show();
    auto* close = child<QPushButton>(&viewer, "超级按钮_关闭");

    // The next message box answers No, so the click must leave the viewer visible and not emit
    // willBeDestroyed.
    dialogs::setNextAnswers({dialogs::AnswerNo});
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(viewer.isVisible());
    QCOMPARE(destroyed, 0);
    // Exactly one message is recorded, and its text, title and style 68 are checked as they stand.
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("确认关闭吗？关闭后无法再次查看该题!"));
    QCOMPARE(shown[0].title, QStringLiteral("提醒"));
    QCOMPARE(shown[0].style, 68);

    // The same click answered Yes must hide the viewer and emit willBeDestroyed exactly once.
    dialogs::setNextAnswers({dialogs::AnswerYes});
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!viewer.isVisible());
    QCOMPARE(destroyed, 1);
}

void TestViewer::keysCloseWithoutAskingOrDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");
    // A default-constructed modifier set has no flags, so "none" means a bare key.
    const Qt::KeyboardModifiers none;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << none << true;
    // A clicker's "back" key.
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << none << true;
    // Left closes like PageUp. Right, like PageDown, is ignored.
    QTest::newRow("Left") << int(Qt::Key_Left) << none << true;
    // Its "on" key, pressed once too often: the question stays.
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << false;
    QTest::newRow("Right") << int(Qt::Key_Right) << none << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << none << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << false;
    // Return, keypad Enter, Space and F5 (with or without Shift) are ignored. Modifiers matter
    // too: Ctrl+PageUp does not close, though PageUp alone does.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
    QTest::newRow("F5") << int(Qt::Key_F5) << none << false;
    QTest::newRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

void TestViewer::keysCloseWithoutAskingOrDoNothing()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);
    appState().config.chuangkou = true; // every button there for a key to press by mistake
    ViewerWindow viewer{QString()};
    int destroyed = 0;
    connect(&viewer, &ViewerWindow::willBeDestroyed, this, [&destroyed] { ++destroyed; });
    viewer.show();
    QTest::keyClick(&viewer, Qt::Key(key), modifiers);
    QCOMPARE(viewer.isVisible(), !closes);
    QCOMPARE(destroyed, closes ? 1 : 0);
    QVERIFY(dialogs::shownMessages().isEmpty());
    QVERIFY(viewer.isFullScreenLayout());
    QVERIFY(!viewer.isMinimized());
}

void TestViewer::closingHandlersRunWhileStillModal()
{
    // The Draw page's handlers pause while handling events: the main window
    // must stay blocked, and a click on 关闭 in that pause has nothing to ask.
    ViewerWindow viewer{QString()};
    // The handler records whether the viewer is still visible and still the active modal widget as
    // willBeDestroyed fires. It then clicks close again from inside the handler.
    bool modalInHandler = false;
    connect(&viewer, &ViewerWindow::willBeDestroyed, this, [&] {
        modalInHandler = viewer.isVisible() && QApplication::activeModalWidget() == &viewer;
        QTest::mouseClick(child<QPushButton>(&viewer, "超级按钮_关闭"), Qt::LeftButton);
    });
    viewer.show();
    // Esc closes without asking, which emits willBeDestroyed. No message may appear, even for the
    // click made inside the handler.
    QTest::keyClick(&viewer, Qt::Key_Escape);
    QVERIFY(modalInHandler);
    QVERIFY(dialogs::shownMessages().isEmpty());
    QVERIFY(!viewer.isVisible());
}

void TestViewer::clockCountsOnAMonotonicClock()
{
    // Clock::install makes the viewer read time from this ManualClock, so the test drives the time
    // itself.
    ManualClock clock;
    Clock::install(&clock);
    appState().config.jishi = true;
    ViewerWindow viewer{QString()};
    auto* label = child<QLabel>(&viewer, "透明标签_计时");
    // Right after construction, before any time passes, the label shows zero.
    QCOMPARE(label->text(), QStringLiteral("00:00:00"));

    // advance(61 * 1000) later reads as 61 seconds (00:01:01), even with the wall clock set back
    // an hour. Elapsed time follows what was advanced, not now().
    clock.advance(61 * 1000);
    // Setting the wall clock back an hour changes nothing.
    clock.setNow(clock.now().addSecs(-3600));
    // Calling updateClock directly avoids waiting on the running timer.
    viewer.updateClock();
    QCOMPARE(label->text(), QStringLiteral("00:01:01"));
}

void TestViewer::toggleSwitchesLayouts()
{
    appState().config.chuangkou = true;
    appState().config.jishi = true;
    ViewerWindow viewer{QString()};
    viewer.show();
    auto* clockLabel = child<QLabel>(&viewer, "透明标签_计时");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    // The button switches to windowed and the link switches back. The clock goes 200x50/36 →
    // 100x25/18 → 200x50/36, matching the two layout tests.
    QTest::mouseClick(child<QPushButton>(&viewer, "超级按钮_查看_窗口化"), Qt::LeftButton);
    QVERIFY(!viewer.isFullScreenLayout());
    // The expected window is computed from windowedLayout on the real primary screen, with the
    // full-screen clock metrics.
    QCOMPARE(viewer.geometry(), viewer::windowedLayout(screen, {QSize(200, 50), 36}).window);
    QCOMPARE(clockLabel->size(), QSize(100, 25));
    QCOMPARE(viewer.clockPointSize(), 18);

    QTest::mouseClick(child<QLabel>(&viewer, "超级链接框_窗口化"), Qt::LeftButton);
    QVERIFY(viewer.isFullScreenLayout());
    QCOMPARE(viewer.geometry(), screen);
    QCOMPARE(clockLabel->size(), QSize(200, 50));
    QCOMPARE(viewer.clockPointSize(), 36);
}

// A left press and a move on the named control, then a release. Without a
// window manager (as here) the viewer moves itself.
void TestViewer::dragMovesTheWindowedViewer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<bool>("moves");
    // Only windowed rows expect a move. In full screen, the same presses on the title text or
    // picture leave the viewer in place.
    QTest::newRow("title bar") << QStringLiteral("图片框_标题栏") << QPoint(300, 18) << true << true;
    QTest::newRow("title text") << QStringLiteral("透明标签_标题") << QPoint(20, 10) << true << true;
    QTest::newRow("picture") << QStringLiteral("图片框1") << QPoint(100, 100) << true << true;
    QTest::newRow("full screen: title text") << QStringLiteral("透明标签_标题") << QPoint(20, 10) << false << false;
    QTest::newRow("full screen: picture") << QStringLiteral("图片框1") << QPoint(100, 100) << false << false;
}

void TestViewer::dragMovesTheWindowedViewer()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    QFETCH(bool, windowed);
    QFETCH(bool, moves);
    appState().config.chuangkou = true;
    ViewerWindow viewer{QString()};
    viewer.show();
    // The window must be exposed before mouse events are sent and pos is read.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    if (windowed)
        viewer.toggleViewerLayout();
    auto* target = viewer.findChild<QWidget*>(name);
    QVERIFY(target);
    // No child may sit under the press point, so the events go to the named widget itself.
    QCOMPARE(target->childAt(at), nullptr);
    const QPoint start = viewer.pos();
    const QPoint delta(40, 30);

    // leftDrag presses, moves by delta and releases. A moving row expects pos to change by exactly
    // (40, 30).
    leftDrag(target, at, delta);

    QCOMPARE(viewer.pos(), moves ? start + delta : start);
    // A drag must never hide or close the viewer.
    QVERIFY(viewer.isVisible());
}

void TestViewer::prefetchedPictureOnlyWhenItMatches_data()
{
    QTest::addColumn<QString>("prefetch"); // what was decoded ahead
    QTest::addColumn<bool>("marked");      // the viewer shows the prefetched marker
    QTest::newRow("same file, same box") << QStringLiteral("same") << true;
    QTest::newRow("another file") << QStringLiteral("other file") << false;
    QTest::newRow("another box size") << QStringLiteral("other box") << false;
    QTest::newRow("nothing") << QStringLiteral("none") << false;
    QTest::newRow("on the worker") << QStringLiteral("worker") << false;
}

void TestViewer::prefetchedPictureOnlyWhenItMatches()
{
    QFETCH(QString, prefetch);
    QFETCH(bool, marked);
    const QString file = m_run->makePicture(QStringLiteral("题库/语文01.jpg"), QSize(120, 90));
    const QSize box = ViewerWindow::openingDecodeSize();
    // A marker of a size no file here has, to tell the prefetched picture apart.
    picture::Decoded marker{file, box, QImage(30, 20, QImage::Format_RGB32), QSize(30, 20)};
    marker.image.fill(Qt::red);
    // A different path ("语文02.jpg") or half the box size makes the marker mismatch. The viewer
    // should then show the file's own 120x90 decode.
    if (prefetch == QLatin1String("other file"))
        marker.path = m_run->runDir() + QStringLiteral("题库/语文02.jpg");
    else if (prefetch == QLatin1String("other box"))
        marker.boxSize = box / 2;

    // In the "worker" row, a real Prefetcher decodes the actual file, so the natural size is the
    // file's 120x90, not the marker's.
    picture::Prefetcher worker;
    picture::PendingPicture pending;
    if (prefetch == QLatin1String("worker"))
        pending = worker.start(file, box);
    else if (prefetch != QLatin1String("none"))
        pending = picture::PendingPicture::ready(marker);
    // The pending picture is moved into the viewer. The "none" row passes a default-constructed
    // PendingPicture.
    ViewerWindow viewer(file, std::move(pending));
    QCOMPARE(viewer.pictureBox()->size(), box);
    // Only the "same" row shows the 30x20 marker. No file here has that size, so it can only come
    // from the prefetch.
    QCOMPARE(viewer.pictureBox()->naturalSize(), marked ? QSize(30, 20) : QSize(120, 90));
}

// QTEST_MAIN creates the application object and runs the private slots in declaration order. The
// moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
