// The main window on screens whose free area is smaller than its design: a
// 1920x1080 screen at 125% to 200% scaling and a 1366x768 one at 125%, each
// with a task bar. The window lies inside the free area in its proportions,
// and its designed buttons work where they are drawn; the question still
// covers the whole screen. A task bar that appears later fits it again.
#include "E2eDriver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <cmath>

class E2eScaling : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fitsAndWorks_data();
    void fitsAndWorks();
    void fitsAgainWhenATaskBarAppears();
};

namespace {
const QSize kDesign(1024, 720);
constexpr int kPanelHeight = 40; // device pixels, as Windows' task bar at 100%

// The factor the window is drawn at for a free area in device pixels.
double fitFactor(const QRect& area, double scaling)
{
    return qMin(1.0, qMin(area.width() / scaling / kDesign.width(), area.height() / scaling / kDesign.height()));
}

// A design point of the window where it is drawn on the screen.
QPoint drawn(const QPoint& design, double factor, double scaling)
{
    return QPoint(int(std::lround(design.x() * factor * scaling)), int(std::lround(design.y() * factor * scaling)));
}

void checkFits(const QRect& window, const QRect& area, double scaling)
{
    QVERIFY2(area.contains(window), qPrintable(QStringLiteral("window %1,%2 %3x%4 not inside the free area %5x%6")
                                                   .arg(window.x())
                                                   .arg(window.y())
                                                   .arg(window.width())
                                                   .arg(window.height())
                                                   .arg(area.width())
                                                   .arg(area.height())));
    const double factor = fitFactor(area, scaling);
    // Qt rounds logical sizes to device pixels: a pixel or two either way.
    QVERIFY(qAbs(window.width() - kDesign.width() * factor * scaling) <= 3);
    QVERIFY(qAbs(window.height() - kDesign.height() * factor * scaling) <= 3);
}
} // namespace

void E2eScaling::init()
{
    qunsetenv("QT_SCALE_FACTOR");
}

void E2eScaling::cleanup()
{
    qunsetenv("QT_SCALE_FACTOR");
}

void E2eScaling::fitsAndWorks_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("scaling");
    QTest::newRow("1920x1080 at 125%") << QSize(1920, 1080) << 1.25;
    QTest::newRow("1920x1080 at 150%") << QSize(1920, 1080) << 1.5;
    QTest::newRow("1920x1080 at 175%") << QSize(1920, 1080) << 1.75;
    QTest::newRow("1920x1080 at 200%") << QSize(1920, 1080) << 2.0;
    QTest::newRow("1366x768 at 125%") << QSize(1366, 768) << 1.25;
}

void E2eScaling::fitsAndWorks()
{
    QFETCH(QSize, screen);
    QFETCH(double, scaling);
    // Each screen size is its own X server: run for the rows of this one.
    if (QGuiApplication::primaryScreen()->size() != screen)
        QSKIP("another screen size");
    WindowManager manager;
    QVERIFY(manager.start());
    Panel panel;
    QVERIFY2(panel.start(kPanelHeight), "tint2 did not reserve its place");
    const QRect area = E2eApp::workArea();
    QCOMPARE(area.size(), QSize(screen.width(), screen.height() - kPanelHeight));

    qputenv("QT_SCALE_FACTOR", QByteArray::number(scaling));
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");
    QVERIFY(app.addTwoSubjects());
    E2eApp::settle(500);
    const QRect window = E2eApp::geometry(app.mainWindow());
    checkFits(window, area, scaling);
    if (QTest::currentTestFailed())
        return;

    const double factor = fitFactor(area, scaling);
    app.click(drawn(QPoint(1 + 408 + 100, 37 + 145 + 40), factor, scaling)); // 抽题管理
    app.click(drawn(QPoint(1 + 205 + 100, 37 + 480 + 40), factor, scaling)); // 开始抽题
    E2eApp::settle(3000);                                                    // the numbers roll
    app.click(drawn(QPoint(1 + 613 + 100, 37 + 480 + 40), factor, scaling)); // 查看题目
    const QString viewer = app.waitForWindow(QStringLiteral("最小化——Tarvin抽题系统"));
    QVERIFY2(!viewer.isEmpty(), "查看题目 where it is drawn did not open the question");
    E2eApp::settle(500);
    // The question is not drawn smaller: it covers the screen.
    QCOMPARE(E2eApp::geometry(viewer), QRect(QPoint(0, 0), screen));
    app.key(QStringLiteral("Escape"));
    QVERIFY(app.waitForWindowGone(QStringLiteral("最小化——Tarvin抽题系统")));
    QCOMPARE(app.usedLabels().size(), 1);

    app.click(drawn(QPoint(990 + 12, 10 + 8), factor, scaling)); // ×
    QVERIFY2(app.waitForExit(), "× where it is drawn did not end the program");
}

void E2eScaling::fitsAgainWhenATaskBarAppears()
{
    if (QGuiApplication::primaryScreen()->size() != QSize(1920, 1080))
        QSKIP("made for a 1920x1080 screen");
    WindowManager manager;
    QVERIFY(manager.start());
    // At 150% without a task bar the design just fits: 1280x720 free.
    qputenv("QT_SCALE_FACTOR", "1.5");
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");
    E2eApp::settle(500);
    QCOMPARE(E2eApp::geometry(app.mainWindow()).size(), QSize(1536, 1080));

    Panel panel;
    QVERIFY2(panel.start(kPanelHeight), "tint2 did not reserve its place");
    const QRect area = E2eApp::workArea();
    QTRY_VERIFY_WITH_TIMEOUT(E2eApp::geometry(app.mainWindow()).height() < 1080, 10000);
    E2eApp::settle(300);
    checkFits(E2eApp::geometry(app.mainWindow()), area, 1.5);
    app.click(drawn(QPoint(990 + 12, 10 + 8), fitFactor(area, 1.5), 1.5)); // ×
    QVERIFY2(app.waitForExit(), "× where it is drawn did not end the program");
}

QTEST_MAIN(E2eScaling)
#include "e2e_scaling.moc"
