// The floating button over a slide show, under a window manager (openbox)
// that stacks an active full-screen window above every "keep above" window.
// The slide show is another program, as the real one is: this test started
// again with --slide-show, a full-screen window of one colour that reports
// the PageDown presses it gets. Real input comes through xdotool.
//
// What must hold: the button's pixels are on screen above the active slide
// show, and round; showing or tapping it leaves the slide show the keyboard;
// the card takes the keyboard and, closed, gives it back, so the clicker's
// next key turns the slide.
#include "E2eDriver.h"

#include "base/Screens.h"
#include "floating/DrawCard.h"
#include "floating/FloatingButton.h"
#include "floating/Foreground.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {
const QColor kSlideColour(0, 160, 60);

class SlideShowWindow : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_PageDown) {
            std::fputs("PageDown\n", stdout);
            std::fflush(stdout);
        }
    }
};

int runSlideShow(int argc, char** argv)
{
    QApplication app(argc, argv);
    SlideShowWindow slides;
    slides.setWindowTitle(QStringLiteral("幻灯片放映"));
    slides.setStyleSheet(QStringLiteral("background: %1;").arg(kSlideColour.name()));
    slides.showFullScreen();
    std::printf("%llu\n", static_cast<unsigned long long>(slides.winId()));
    std::fflush(stdout);
    return app.exec();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        E2eApp::settle(100);
    }
    return true;
}

// The slide show's process: its window and the PageDown presses it reported.
class SlideShow {
public:
    bool start()
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--slide-show")});
        if (!waitUntil([this] { return m_process.canReadLine(); }))
            return false;
        id = QString::fromLatin1(m_process.readLine()).trimmed();
        return !id.isEmpty();
    }
    ~SlideShow() { endHelper(m_process); }
    int pageDowns()
    {
        m_process.waitForReadyRead(50);
        m_reported += QString::fromLatin1(m_process.readAllStandardOutput()).count(QStringLiteral("PageDown"));
        return m_reported;
    }
    bool isActive() const { return E2eApp::activeWindow() == id; }
    QString id;

private:
    QProcess m_process;
    int m_reported = 0;
};

QColor pixelAt(const QPoint& point)
{
    return E2eApp::grab(QRect(point, QSize(1, 1))).pixelColor(0, 0);
}
} // namespace

class E2eFloating : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void buttonShowsAboveTheActiveSlideShow();
    void tapAndDragByRealPointer();
    void cardTakesTheKeyboardAndGivesItBack();

private:
    // A tap on the button, as a finger gives it; the slide show keeps the keyboard.
    void tapButton();

    WindowManager m_windowManager;
    SlideShow m_slides;
    QTemporaryDir m_settings;
    FloatingButton* m_button = nullptr;
    DrawCard* m_card = nullptr;
};

void E2eFloating::initTestCase()
{
    QVERIFY2(m_windowManager.start(), "openbox is needed for this test (tools/dev installs it)");
    screens::setSettingsFolder(m_settings.path());
    QVERIFY2(m_slides.start(), "the slide show did not start");
    QVERIFY2(waitUntil([this] { return m_slides.isActive(); }), "the slide show did not get the keyboard");
    QVERIFY(waitUntil([this] { return E2eApp::geometry(m_slides.id) == QRect(0, 0, 1366, 768); }));
    QCOMPARE(foreground::active(), foreground::Handle(m_slides.id.toULongLong()));

    m_button = new FloatingButton;
    m_card = new DrawCard;
}

void E2eFloating::cleanupTestCase()
{
    delete m_card;
    delete m_button;
    screens::setSettingsFolder(QString());
}

void E2eFloating::buttonShowsAboveTheActiveSlideShow()
{
    m_button->showAtKeptPlace();
    QVERIFY(QTest::qWaitForWindowExposed(m_button));
    E2eApp::settle(500);
    QVERIFY2(m_slides.isActive(), "showing the button took the keyboard");

    // The teacher goes on with the slides: the window manager activates and
    // raises the full-screen window again.
    E2eApp::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_slides.id});
    E2eApp::clickIn(m_slides.id, QPoint(300, 300));
    QVERIFY(waitUntil([this] { return m_slides.isActive(); }));
    E2eApp::settle(500);

    const QRect button = m_button->geometry();
    QCOMPARE(button, QRect(1366 - 64, 512 - 32, 64, 64)); // the right edge, two thirds down
    // Inside the ring, between the border and the mark: the button's white.
    QCOMPARE(pixelAt(button.topLeft() + QPoint(8, 32)), QColor(Qt::white));
    // Its square's corner is not the button's: the slide shows through.
    QCOMPARE(pixelAt(button.topLeft() + QPoint(1, 1)), kSlideColour);
    QCOMPARE(foreground::active(), foreground::Handle(m_slides.id.toULongLong()));
}

void E2eFloating::tapButton()
{
    const QPoint centre = m_button->geometry().center();
    E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
    E2eApp::xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void E2eFloating::tapAndDragByRealPointer()
{
    QSignalSpy tapped(m_button, &FloatingButton::tapped);
    tapButton();
    QTRY_COMPARE(tapped.count(), 1);
    E2eApp::settle(300);
    QVERIFY2(m_slides.isActive(), "a tap on the button took the keyboard");

    // Dragged to the left half, in steps as a hand moves it.
    const QPoint from = m_button->geometry().center();
    E2eApp::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 5; ++step)
        E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(from.x() - step * 220),
                         QString::number(from.y() - step * 40)});
    E2eApp::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTRY_COMPARE(m_button->geometry(), QRect(0, 512 - 32 - 200, 64, 64));
    QCOMPARE(tapped.count(), 1);
    QVERIFY(m_slides.isActive());
    QCOMPARE(pixelAt(m_button->geometry().topLeft() + QPoint(8, 32)), QColor(Qt::white));
}

void E2eFloating::cardTakesTheKeyboardAndGivesItBack()
{
    QSignalSpy viewed(m_card, &DrawCard::viewRequested);
    QSignalSpy dismissed(m_card, &DrawCard::dismissed);
    connect(m_button, &FloatingButton::tapped, m_card, [this] {
        m_card->placeBeside(m_button, m_button->screen());
        m_card->showSettled(QStringLiteral("数学"), QStringLiteral("03"));
    });
    // As the X server has it: Qt's own idea may lag behind a hidden window.
    const auto cardHasTheKeyboard = [this] {
        return E2eApp::xdotool({QStringLiteral("getwindowfocus")}) == QString::number(m_card->winId());
    };
    const auto slidesHaveTheKeyboard = [this] {
        return m_slides.isActive() && foreground::active() == foreground::Handle(m_slides.id.toULongLong());
    };

    // Closed by the clicker's back key: the next key turns the slide.
    tapButton();
    QVERIFY2(waitUntil(cardHasTheKeyboard), "the card did not get the keyboard");
    QVERIFY(m_card->keyboardBefore() == foreground::Handle(m_slides.id.toULongLong()));
    const QRect card = m_card->geometry();
    QCOMPARE(card.left(), m_button->geometry().right() + 1 + 8); // beside the button docked left
    QCOMPARE(pixelAt(card.topLeft() + QPoint(6, 6)), QColor(Qt::white));
    E2eApp::xdotool({QStringLiteral("key"), QStringLiteral("Prior")});
    QTRY_COMPARE(dismissed.count(), 1);
    QVERIFY2(waitUntil(slidesHaveTheKeyboard), "the slide show did not get the keyboard back");
    const int before = m_slides.pageDowns();
    E2eApp::xdotool({QStringLiteral("key"), QStringLiteral("Next")});
    QVERIFY(waitUntil([&] { return m_slides.pageDowns() == before + 1; }));

    // Opened by the clicker's next key; the keyboard goes back once the
    // question has been seen.
    tapButton();
    QVERIFY(waitUntil(cardHasTheKeyboard));
    E2eApp::xdotool({QStringLiteral("key"), QStringLiteral("Next")});
    QTRY_COMPARE(viewed.count(), 1);
    QCOMPARE(m_slides.pageDowns(), before + 1);
    m_card->giveKeyboardBack();
    QVERIFY(waitUntil(slidesHaveTheKeyboard));

    // A notice closes itself and gives the keyboard back too.
    disconnect(m_button, &FloatingButton::tapped, m_card, nullptr);
    connect(m_button, &FloatingButton::tapped, m_card,
            [this] { m_card->showNotice(QStringLiteral("“数学”的题目已经抽完了。")); });
    tapButton();
    QVERIFY(waitUntil(cardHasTheKeyboard));
    QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 2, 15000); // after its three seconds
    QVERIFY(waitUntil(slidesHaveTheKeyboard));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--slide-show") == 0)
        return runSlideShow(argc, argv);
    QApplication app(argc, argv);
    E2eFloating test;
    return QTest::qExec(&test, argc, argv);
}

#include "e2e_floating.moc"
