// A lesson taught from slides: a slide's link runs "tarvin --draw [SUBJECT]",
// the program comes to the front and draws, the clicker opens and closes the
// question, and then the slide show has the keyboard again, so the next
// PageDown turns the slide. A window of this test stands in for the slide
// show, under a real window manager (openbox), which hands the focus on.
#include "E2eDriver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QWidget>
#include <QtTest>

#include <csignal>

namespace {
const QString kViewerTitle = QStringLiteral("最小化——Tarvin抽题系统");
const QString kButtonTitle = QStringLiteral("课堂抽题悬浮按钮");
const QString kCardTitle = QStringLiteral("课堂抽题");
const QColor kSlideColour(40, 90, 160);

// Counts the PageDown presses it gets, as a slide show turns its slides.
class SlideShow : public QWidget {
public:
    SlideShow()
    {
        setWindowTitle(QStringLiteral("幻灯片放映"));
        setGeometry(100, 80, 800, 560);
        setStyleSheet(QStringLiteral("background: rgb(40,90,160);"));
    }
    int turns = 0;

    QString id() const { return QString::number(winId()); }
    // Shown and given the focus, as the teacher's slide show has it.
    bool takeFocus()
    {
        show();
        E2eApp::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id()});
        return waitUntilActive(id());
    }
    static bool waitUntilActive(const QString& window, int timeoutMs = 15000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (E2eApp::activeWindow() == window)
                return true;
            E2eApp::settle(100);
        }
        return false;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_PageDown)
            ++turns;
    }
};

// A mouse drag as a hand makes it, in steps.
void xdotoolDrag(const QPoint& from, const QPoint& to)
{
    E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    E2eApp::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = from + (to - from) * step / 10;
        E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        E2eApp::settle(30);
    }
    E2eApp::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    E2eApp::settle(500);
}

} // namespace

class E2eLesson : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void drawFromSlideStartsTheProgram();
    void drawFromSlideReachesTheRunningCopy();
    void floatingButtonOverTheSlides();

private:
    // From the draw the slide asked for to the next slide, by clicker keys.
    void viewCloseAndTurnTheSlide(E2eApp& app, SlideShow& slides);
    WindowManager m_windowManager;
};

void E2eLesson::initTestCase()
{
    QVERIFY2(m_windowManager.start(), "openbox is needed for this test (tools/dev installs it)");
}

void E2eLesson::viewCloseAndTurnTheSlide(E2eApp& app, SlideShow& slides)
{
    QVERIFY2(SlideShow::waitUntilActive(app.mainWindow()), "the program did not come to the front");
    // While the numbers roll the key does nothing; pressed again until the
    // draw has ended, however long a slow machine takes for it.
    bool shown = false;
    for (int tries = 0; tries < 20 && !shown; ++tries) {
        app.key(QStringLiteral("Page_Down"));
        shown = !app.waitForWindow(kViewerTitle, 1000).isEmpty();
    }
    QVERIFY2(shown, "PageDown did not show the drawn question");
    app.key(QStringLiteral("Page_Up"));
    QVERIFY2(app.waitForWindowGone(kViewerTitle), "PageUp did not close the question");
    QVERIFY2(app.waitForWindowGone(QStringLiteral("vurozo")), "the program did not get out of the way");
    QVERIFY2(SlideShow::waitUntilActive(slides.id()), "the slide show did not get the focus back");
    const int before = slides.turns;
    app.key(QStringLiteral("Page_Down"));
    E2eApp::settle(500);
    QCOMPARE(slides.turns, before + 1);
}

void E2eLesson::drawFromSlideStartsTheProgram()
{
    E2eApp app;
    // A first run makes the bank, which then gets its questions.
    QVERIFY(app.start());
    QVERIFY(app.addTwoSubjects());
    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY(app.waitForExit());

    SlideShow slides;
    QVERIFY(slides.takeFocus());
    QVERIFY2(app.start({QStringLiteral("--draw"), QStringLiteral("数学")}), "no window after --draw");
    viewCloseAndTurnTheSlide(app, slides);
    if (QTest::currentTestFailed())
        return;

    const QStringList used = app.usedLabels();
    QCOMPARE(used.size(), 1);
    QVERIFY(used.first().startsWith(QStringLiteral("数学")));
    const QStringList lines = app.recordLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral(",数学,%1,是,是,").arg(used.first())), qPrintable(lines.first()));
}

void E2eLesson::drawFromSlideReachesTheRunningCopy()
{
    E2eApp app;
    QVERIFY(app.start());
    QVERIFY(app.addTwoSubjects());

    SlideShow slides;
    QVERIFY(slides.takeFocus());
    // No subject named, none shown yet and no record: the first subject.
    QCOMPARE(app.startAgain({QStringLiteral("--draw")}), 0);
    viewCloseAndTurnTheSlide(app, slides);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(app.usedLabels().size(), 1);
    QVERIFY(app.usedLabels().first().startsWith(QStringLiteral("语文")));

    // A subject the bank does not have: told, and nothing drawn.
    QCOMPARE(app.startAgain({QStringLiteral("--draw=物理")}), 0);
    QVERIFY2(!app.waitForWindow(QStringLiteral("提醒")).isEmpty(), "an unknown subject was not told");
    app.key(QStringLiteral("Return"));
    QVERIFY(app.waitForWindowGone(QStringLiteral("提醒")));
    E2eApp::settle(2500);
    QCOMPARE(app.recordLines().size(), 1);
    QCOMPARE(app.usedLabels().size(), 1);

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY(app.waitForExit());
}

void E2eLesson::floatingButtonOverTheSlides()
{
    // The slide show full screen with the keyboard; the program started for
    // its floating button alone, as at log-on. The button shows above the
    // slides without taking the keyboard, a tap draws on its card, the
    // clicker opens and closes the question, and the slides turn again.
    E2eApp app;
    QVERIFY(app.start());
    QVERIFY(app.addTwoSubjects());
    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY(app.waitForExit());
    // The button's place is this machine's: kept in a settings folder of the test's.
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(app.runDir() + QStringLiteral("/config")));
    struct RestoreConfig {
        QByteArray value;
        ~RestoreConfig() { value.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", value); }
    } restoreConfig{configBefore};

    SlideShow slides;
    slides.showFullScreen();
    QVERIFY(slides.takeFocus());
    QVERIFY2(app.startFor(kButtonTitle, {QStringLiteral("--float")}), "no floating button after --float");
    const QString button = app.waitForWindow(kButtonTitle);
    E2eApp::settle(1000);
    QCOMPARE(E2eApp::activeWindow(), slides.id());
    QVERIFY2(app.waitForWindow(QStringLiteral("vurozo"), 500).isEmpty(), "the main window came up with --float");
    const QRect place = app.geometry(button);
    QVERIFY2(place.width() > 20 && place.width() <= 128 && place.right() == 1365,
             qPrintable(QStringLiteral("the button lies at %1,%2 %3x%4")
                            .arg(place.x())
                            .arg(place.y())
                            .arg(place.width())
                            .arg(place.height())));
    const QColor centre = app.grab(place).pixelColor(place.width() / 2, place.height() / 2);
    QVERIFY2(centre != kSlideColour, "the button is not seen above the full-screen slide show");

    const auto drawViewAndBack = [&](const QString& what) {
        app.clickIn(button, QPoint(place.width() / 2, place.height() / 2));
        QVERIFY2(!app.waitForWindow(kCardTitle).isEmpty(), qPrintable(what + QStringLiteral(": no card")));
        bool shown = false;
        for (int tries = 0; tries < 20 && !shown; ++tries) {
            app.key(QStringLiteral("Page_Down"));
            shown = !app.waitForWindow(kViewerTitle, 1000).isEmpty();
        }
        QVERIFY2(shown, qPrintable(what + QStringLiteral(": PageDown did not show the drawn question")));
        app.key(QStringLiteral("Page_Up"));
        QVERIFY2(app.waitForWindowGone(kViewerTitle), qPrintable(what + QStringLiteral(": PageUp did not close it")));
        QVERIFY2(SlideShow::waitUntilActive(slides.id()),
                 qPrintable(what + QStringLiteral(": the slide show did not get the keyboard back")));
        const int before = slides.turns;
        app.key(QStringLiteral("Page_Down"));
        E2eApp::settle(500);
        QCOMPARE(slides.turns, before + 1);
        QVERIFY2(app.waitForWindow(QStringLiteral("vurozo"), 200).isEmpty(), "the main window came up");
    };
    drawViewAndBack(QStringLiteral("the first tap"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(app.usedLabels().size(), 1);
    QVERIFY(app.usedLabels().first().startsWith(QStringLiteral("语文")));
    QCOMPARE(app.recordLines().size(), 1);

    // 语文 used up: the tap's card tells so and goes at the clicker's key,
    // which the slides then get again; nothing drawn, nothing recorded.
    QVERIFY(app.exec(QStringLiteral("update tiku set keyong=true where kemu='语文'")));
    QVERIFY2(app.grab(place).pixelColor(place.width() / 2, place.height() / 2) != kSlideColour,
             "the button is not seen above the slide show once the question closed");
    app.clickIn(button, QPoint(place.width() / 2, place.height() / 2));
    QVERIFY2(!app.waitForWindow(kCardTitle).isEmpty(), "no notice that 语文 is used up");
    const int before = slides.turns;
    app.key(QStringLiteral("Page_Down"));
    QVERIFY2(app.waitForWindowGone(kCardTitle), "the notice did not go at the clicker's key");
    QVERIFY2(SlideShow::waitUntilActive(slides.id()), "the slide show did not get the keyboard back");
    QCOMPARE(slides.turns, before);
    app.key(QStringLiteral("Page_Down"));
    E2eApp::settle(500);
    QCOMPARE(slides.turns, before + 1);
    QCOMPARE(app.recordLines().size(), 1);

    // A drag to the left edge: the button sticks there, and a restart finds it there.
    xdotoolDrag(place.center(), QPoint(300, 200));
    QTRY_VERIFY_WITH_TIMEOUT(app.geometry(button).x() == 0, 5000);
    QCOMPARE(app.usedLabels().size(), 3); // the drag drew nothing
    app.sendSignal(SIGTERM);
    QVERIFY(app.waitForExit());
    QVERIFY(app.startFor(kButtonTitle, {QStringLiteral("--float")}));
    QCOMPARE(app.geometry(app.waitForWindow(kButtonTitle)).x(), 0);
    app.sendSignal(SIGTERM);
    QVERIFY(app.waitForExit());
}

QTEST_MAIN(E2eLesson)
#include "e2e_lesson.moc"
