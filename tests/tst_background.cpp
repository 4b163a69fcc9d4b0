// The full-screen background window: the picture stretched over the screen,
// white without one, and how it closes.
#include "TestSupport.h"

#include "base/AppState.h"
#include "draw/DrawPage.h"
#include "settings/BackgroundWindow.h"
#include "settings/SettingsPage.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Expected colours of the four picture quadrants. The index order matches the corner points
// checked in picture(), so entry i is the colour that screen corner i must show once the picture
// is stretched.
const QColor kQuadrants[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow}; // TL, TR, BL, BR

// 64x16: far wider than any screen, so keeping the aspect ratio would leave
// white bands above and below.
QString quadrantPicture(const QString& full, const QSize& size = QSize(64, 16))
{
    // The picture is built in memory with one solid rectangle per quadrant. With the default 64x16
    // size each quadrant is 32x8 pixels. Both sizes used in this file are even, so the halves
    // cover every pixel.
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, kQuadrants[0]);
    painter.fillRect(w, 0, w, h, kQuadrants[1]);
    painter.fillRect(0, h, w, h, kQuadrants[2]);
    painter.fillRect(w, h, w, h, kQuadrants[3]);
    painter.end();
    // Parent folders such as pics/ are created first, because QImage::save does not create
    // directories.
    QDir().mkpath(QFileInfo(full).absolutePath());
    image.save(full); // BMP or PNG by its name
    return full;
}
} // namespace

// Data-driven checks of settings::BackgroundWindow: how the picture is shown, hostile files from
// the shared support, which inputs close the window, and opening it modally from the Draw page.
class TestBackground : public QObject {
    Q_OBJECT
private slots:
    void picture_data();
    void picture();
    void hostilePictureLeavesWhite_data();
    void hostilePictureLeavesWhite();
    void closing_data();
    void closing();
    void opensModally();
};

// Each row gives the stored image address and whether the four quadrant colours must appear.
// "<abs>" is a marker that picture() replaces with an absolute path in another temporary folder.
void TestBackground::picture_data()
{
    QTest::addColumn<QString>("imageaddr");
    QTest::addColumn<bool>("shown");
    QTest::newRow("relative, present") << "pics/bg.bmp" << true;
    QTest::newRow("absolute, present") << "<abs>" << true;
    QTest::newRow("PNG screenshot") << "pics/bg.png" << true;
    QTest::newRow("missing") << "nothing.bmp" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not a picture") << "tiku.mdb" << false;
    // A full decode of 192 MB, past Qt's default limit: shown whatever was
    // read before in the process.
    QTest::newRow("8000x6000 BMP") << "pics/large.bmp" << true;
}

void TestBackground::picture()
{
    QFETCH(QString, imageaddr);
    QFETCH(bool, shown);
    TestRun run;
    QTemporaryDir elsewhere;
    // Every row gets pics/bg.bmp in the run folder. The missing, empty and non-picture rows
    // therefore stay white because of their own address, not because no picture exists anywhere.
    quadrantPicture(QDir(run.runDir()).filePath(QStringLiteral("pics/bg.bmp")));
    if (imageaddr == QLatin1String("pics/bg.png"))
        quadrantPicture(QDir(run.runDir()).filePath(imageaddr));
    if (imageaddr == QLatin1String("pics/large.bmp"))
        quadrantPicture(QDir(run.runDir()).filePath(imageaddr), QSize(8000, 6000));
    if (imageaddr == QLatin1String("<abs>"))
        imageaddr = quadrantPicture(elsewhere.filePath(QStringLiteral("bg.bmp")));
    appState().config.imageaddr = imageaddr;
    // Where the process happens to be must not matter.
    const QString cwd = QDir::currentPath();
    // The working directory is switched away only around the constructor. A relative address
    // resolved against the current directory instead of the run folder would then miss the picture
    // in the present rows.
    QDir::setCurrent(elsewhere.path());
    settings::BackgroundWindow window;
    QDir::setCurrent(cwd);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(window.geometry(), screen);
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
    QVERIFY(window.windowTitle().isEmpty());
    // Building the window must leave the stored address exactly as set, including the absolute and
    // empty cases.
    QCOMPARE(appState().config.imageaddr, imageaddr);

    const QImage image = window.grab().toImage();
    // w and h are the last valid pixel indices. On a 1920x1080 screen the corners are (0,0),
    // (1919,0), (0,1079) and (1919,1079), matched in that order to red, green, blue and yellow.
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    const QPoint corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(QColor(image.pixel(corners[i])), shown ? kQuadrants[i] : QColor(Qt::white));
    if (shown)
        QCOMPARE(window.picture().size(), screen.size()); // decoded at screen size
}

void TestBackground::hostilePictureLeavesWhite_data()
{
    // The rows come from the shared test support, one per hostile file kind.
    addHostilePictureRows();
}

void TestBackground::hostilePictureLeavesWhite()
{
    QFETCH(QString, kind);
    TestRun run;
    HostilePicture file(kind, run.runDir());
    appState().config.imageaddr = file.path();
    // The peak memory is sampled before the window is constructed, so its rise covers the whole
    // decode attempt and must stay under kRefusedPictureMB.
    const PeakMemory memory;
    settings::BackgroundWindow window;
    QVERIFY(window.picture().isNull());
    const QImage image = window.grab().toImage();
    // Three points are checked: top-left, centre and bottom-right must all be plain white.
    for (const QPoint& at : {QPoint(0, 0), image.rect().center(), image.rect().bottomRight()})
        QCOMPARE(QColor(image.pixel(at)), QColor(Qt::white));
    QVERIFY(!file.readerWasStuck());
    QVERIFY2(memory.riseMB() < kRefusedPictureMB, qPrintable(QString::number(memory.riseMB())));
}

void TestBackground::closing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");
    QTest::newRow("left click") << "left" << true;
    QTest::newRow("right click") << "right" << false;
    QTest::newRow("middle click") << "middle" << false;
    QTest::newRow("Esc") << "esc" << true;
    QTest::newRow("Return") << "return" << false;
    QTest::newRow("PageDown") << "pagedown" << true;
    QTest::newRow("PageUp") << "pageup" << true;
    // Ctrl+PageDown must not close the window while plain PageDown does, so the modifier matters
    // and not just the key.
    QTest::newRow("Ctrl+PageDown") << "ctrl+pagedown" << false;
}

void TestBackground::closing()
{
    QFETCH(QString, action);
    QFETCH(bool, closes);
    TestRun run;
    settings::BackgroundWindow window;
    // The window is shown and exposed first. Without this, isVisible would be false from the
    // start, and every row expecting a close would pass whatever the input did.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Clicks land at (100,100), inside any screen-sized window. Any action not matched here falls
    // through to Return.
    if (action == QLatin1String("left"))
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 100));
    else if (action == QLatin1String("right"))
        QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(100, 100));
    else if (action == QLatin1String("middle"))
        QTest::mouseClick(&window, Qt::MiddleButton, {}, QPoint(100, 100));
    else if (action == QLatin1String("esc"))
        QTest::keyClick(&window, Qt::Key_Escape);
    else if (action == QLatin1String("pagedown"))
        QTest::keyClick(&window, Qt::Key_PageDown);
    else if (action == QLatin1String("pageup"))
        QTest::keyClick(&window, Qt::Key_PageUp);
    else if (action == QLatin1String("ctrl+pagedown"))
        QTest::keyClick(&window, Qt::Key_PageDown, Qt::ControlModifier);
    else
        QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(window.isVisible(), !closes);
}

void TestBackground::opensModally()
{
    // From the Draw page's button, twice: the same picture each time, and the
    // stored path untouched.
    TestRun run;
    quadrantPicture(QDir(run.runDir()).filePath(QStringLiteral("pics/bg.bmp")));
    // The address is written into the database's config row rather than into appState, as
    // picture() does.
    QVERIFY(run.exec(QStringLiteral("update config set imageaddr='pics/bg.bmp' where ID = 1")));
    auto mainWindow = run.makeWindow();
    mainWindow->show();
    mainWindow->drawPage()->enter();
    QList<QImage> shown;
    for (int opening = 0; opening < 2; ++opening) {
        bool seen = false;
        // click() blocks until the modal window closes. The checks are therefore queued with a
        // zero-delay timer so they run inside the modal's event loop. The right click must leave
        // the window open, and the left click closes it so that click() can return.
        QTimer::singleShot(0, mainWindow.get(), [&] {
            auto* modal = qobject_cast<settings::BackgroundWindow*>(QApplication::activeModalWidget());
            QVERIFY(modal);
            // The window must be visible and have no parent widget.
            seen = modal->isVisible() && !modal->parentWidget();
            shown << modal->picture();
            QTest::mouseClick(modal, Qt::RightButton);
            QVERIFY(modal->isVisible());
            QTest::mouseClick(modal, Qt::LeftButton);
        });
        mainWindow->drawPage()->backgroundButton()->click(); // returns only once closed
        QVERIFY(seen);
        QVERIFY(!QApplication::activeModalWidget());
    }
    QCOMPARE(shown.size(), 2);
    QVERIFY(!shown[0].isNull());
    // The second opening must show exactly the same decoded image as the first.
    QCOMPARE(shown[1], shown[0]);
    // Opening and closing the background must leave the main window on page 2.
    QCOMPARE(mainWindow->currentPage(), 2);
    mainWindow->settingsPage()->enter();
    // The settings page still shows the relative address as stored.
    QCOMPARE(mainWindow->settingsPage()->backgroundPathEdit()->text(), QStringLiteral("pics/bg.bmp"));
}

QTEST_MAIN(TestBackground)
#include "tst_background.moc"
