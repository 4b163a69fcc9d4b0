// Several screens, as a classroom has them: a laptop, a projector at 150%
// and a 2x display. Qt's offscreen platform describes them from a
// configuration file written before the application starts.

#include "TestSupport.h"

#include "bank/PreviewWindow.h"
#include "base/AppState.h"
#include "base/Screens.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "seams/Dialogs.h"
#include "settings/BackgroundWindow.h"
#include "settings/SettingsPage.h"
#include "shell/MainWindow.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {
// Logical DPI over the base sets Qt's scale factor, as Windows' display
// scaling does: the 1920x1080 projector at 150% is 1280x720 logical pixels.
const char* const kScreens = R"({"screens": [
  {"name": "eDP-1",  "x": 0,    "y": 0, "width": 1366, "height": 768,  "logicalDpi": 96,  "logicalBaseDpi": 96},
  {"name": "HDMI-1", "x": 1366, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 144, "logicalBaseDpi": 96},
  {"name": "DP-2",   "x": 3286, "y": 0, "width": 2560, "height": 1600, "logicalDpi": 192, "logicalBaseDpi": 96}
]})";

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// The windows that show a picture to the class, opened as their buttons
// open them (without running their event loops).
std::unique_ptr<QWidget> openWindow(const QString& kind, const QString& picture)
{
    if (kind == QLatin1String("viewer"))
        return std::make_unique<ViewerWindow>(picture);
    if (kind == QLatin1String("preview")) {
        appState().imageToShow = picture;
        return std::make_unique<bank::PreviewWindow>(1, 0, [picture](int) { return picture; });
    }
    appState().config.imageaddr = picture;
    return std::make_unique<settings::BackgroundWindow>();
}

// The decoded picture a window holds.
QImage decodedIn(QWidget* window)
{
    if (auto* background = qobject_cast<settings::BackgroundWindow*>(window))
        return background->picture();
    return window->findChild<PictureBox*>(QStringLiteral("图片框1"))->image();
}

// Black lines two pixels wide, two apart: smeared to grey by any resampling
// that loses the pixels.
QImage finePrint(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int x = 0; x < size.width(); x += 4)
        painter.fillRect(x, 0, 2, size.height(), Qt::black);
    return image;
}

int darkestIn(const QImage& image, const QRect& area)
{
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); y += 7)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    return darkest;
}
} // namespace

class TestScreens : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void screensAsConfigured();
    void windowsOpenOnTheClassScreen_data();
    void windowsOpenOnTheClassScreen();
    void picturesDecodedForDevicePixels_data();
    void picturesDecodedForDevicePixels();
    void thinLinesStayBlackAt2x();
    void draggedToADenserScreen();
    void mainWindowInsideAvailableArea_data();
    void mainWindowInsideAvailableArea();
    void settingsKeepTheScreenForThisMachine();

private:
    std::unique_ptr<TestRun> m_run;
};

void TestScreens::init()
{
    m_run = std::make_unique<TestRun>();
    screens::setChosenScreen(QString());
}

void TestScreens::cleanup()
{
    screens::setChosenScreen(QString());
    screens::setMainWindow(nullptr);
    m_run.reset();
}

void TestScreens::screensAsConfigured()
{
    QCOMPARE(QGuiApplication::screens().size(), 3);
    QCOMPARE(screenNamed(QStringLiteral("HDMI-1"))->geometry().size(), QSize(1280, 720));
    QCOMPARE(screenNamed(QStringLiteral("HDMI-1"))->devicePixelRatio(), 1.5);
    QCOMPARE(screenNamed(QStringLiteral("DP-2"))->devicePixelRatio(), 2.0);
}

void TestScreens::windowsOpenOnTheClassScreen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("mainOn");
    QTest::addColumn<QString>("expected");
    struct Case {
        const char* what;
        const char* chosen;
        const char* mainOn;
        const char* expected;
    };
    const Case cases[] = {
        {"chosen projector", "HDMI-1", "eDP-1", "HDMI-1"},
        {"chosen, main window there too", "DP-2", "DP-2", "DP-2"},
        {"automatic: the main window's", "", "DP-2", "DP-2"},
        {"automatic, on the laptop", "", "eDP-1", "eDP-1"},
        {"chosen screen unplugged", "VGA-9", "HDMI-1", "HDMI-1"},
    };
    for (const char* kind : {"viewer", "preview", "background"})
        for (const Case& c : cases)
            QTest::addRow("%s: %s", kind, c.what) << QString::fromUtf8(kind) << QString::fromUtf8(c.chosen)
                                                  << QString::fromUtf8(c.mainOn) << QString::fromUtf8(c.expected);
}

void TestScreens::windowsOpenOnTheClassScreen()
{
    QFETCH(QString, kind);
    QFETCH(QString, chosen);
    QFETCH(QString, mainOn);
    QFETCH(QString, expected);
    auto main = m_run->makeWindow();
    placeCentred(*main, screenNamed(mainOn));
    main->show();
    QVERIFY(screens::setChosenScreen(chosen));

    const QString picture = m_run->makePicture(QStringLiteral("题库/语文01.jpg"), QSize(320, 240));
    auto window = openWindow(kind, picture);
    window->show();
    QScreen* screen = screenNamed(expected);
    QCOMPARE(window->screen()->name(), expected);
    QCOMPARE(window->geometry(), screen->geometry());
    QVERIFY(!decodedIn(window.get()).isNull());

    // The viewer's smaller window is centred on the same screen.
    if (auto* viewer = qobject_cast<ViewerWindow*>(window.get())) {
        viewer->applyWindowedLayout();
        QCOMPARE(viewer->geometry().center(), screen->geometry().center());
        QCOMPARE(viewer->geometry().size(), screen->geometry().size() / 2);
    }
    window->close();
}

void TestScreens::picturesDecodedForDevicePixels_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("natural");
    for (const char* kind : {"viewer", "preview", "background"})
        for (const char* screen : {"eDP-1", "HDMI-1", "DP-2"}) {
            QTest::addRow("%s on %s, large", kind, screen)
                << QString::fromUtf8(kind) << QString::fromUtf8(screen) << QSize(4000, 3000);
            QTest::addRow("%s on %s, small", kind, screen)
                << QString::fromUtf8(kind) << QString::fromUtf8(screen) << QSize(300, 200);
        }
}

void TestScreens::picturesDecodedForDevicePixels()
{
    QFETCH(QString, kind);
    QFETCH(QString, screen);
    QFETCH(QSize, natural);
    QVERIFY(screens::setChosenScreen(screen));
    const qreal ratio = screenNamed(screen)->devicePixelRatio();
    const QString picture = m_run->makePicture(QStringLiteral("题库/语文01.jpg"), natural);
    const QSize opening = ViewerWindow::openingDecodeSize();
    auto window = openWindow(kind, picture);
    const QImage decoded = decodedIn(window.get());

    if (kind == QLatin1String("background")) {
        // Stretched over every device pixel of the screen.
        QCOMPARE(decoded.size(), picture::devicePixels(window->size(), ratio));
        return;
    }
    auto* box = window->findChild<PictureBox*>(QStringLiteral("图片框1"));
    QCOMPARE(box->decodeSize(), picture::devicePixels(box->size(), ratio));
    if (kind == QLatin1String("viewer")) // the draw's prefetch decodes for the same size
        QCOMPARE(opening, box->decodeSize());
    // The display rule in logical pixels: shown whole and never enlarged.
    const QRect shown = box->pictureRect();
    QCOMPARE(shown, picture::displayRect(natural, box->size()));
    // As many of the picture's pixels as the screen shows, never more than it has.
    const QSize wanted = natural.boundedTo(picture::devicePixels(shown.size(), ratio));
    QVERIFY2(qAbs(decoded.width() - wanted.width()) <= 2 && qAbs(decoded.height() - wanted.height()) <= 2,
             qPrintable(QStringLiteral("decoded %1x%2, wanted %3x%4")
                            .arg(decoded.width())
                            .arg(decoded.height())
                            .arg(wanted.width())
                            .arg(wanted.height())));
}

void TestScreens::thinLinesStayBlackAt2x()
{
    // Larger than the viewer's box in logical pixels, smaller in device
    // pixels: it must reach the screen without a shrink and a stretch.
    QVERIFY(screens::setChosenScreen(QStringLiteral("DP-2")));
    const QString picture = m_run->runDir() + QStringLiteral("题库/线条.png");
    QVERIFY(QDir().mkpath(m_run->runDir() + QStringLiteral("题库")));
    QVERIFY(finePrint(QSize(2400, 1400)).save(picture));
    ViewerWindow viewer(picture);
    viewer.show();
    auto* box = viewer.pictureBox();
    QCOMPARE(box->image().size(), QSize(2400, 1400));
    const QImage painted = box->grab().toImage();
    QCOMPARE(painted.devicePixelRatio(), 2.0);
    const QRect shown(box->pictureRect().topLeft() * 2, box->pictureRect().size() * 2);
    QVERIFY2(darkestIn(painted, shown.adjusted(8, 8, -8, -8)) < 40,
             qPrintable(QString::number(darkestIn(painted, shown.adjusted(8, 8, -8, -8)))));
    viewer.close();
}

void TestScreens::draggedToADenserScreen()
{
    // A viewer window taken from the laptop to the 2x display decodes its
    // picture again for the pixels it now covers.
    QVERIFY(screens::setChosenScreen(QStringLiteral("eDP-1")));
    const QString picture = m_run->makePicture(QStringLiteral("题库/语文01.jpg"), QSize(4000, 3000));
    ViewerWindow viewer(picture);
    viewer.show();
    auto* box = viewer.pictureBox();
    const QSize before = box->image().size();
    QCOMPARE(before, picture::displayRect(QSize(4000, 3000), box->size()).size());
    viewer.windowHandle()->setScreen(screenNamed(QStringLiteral("DP-2")));
    QTRY_COMPARE(box->image().width(), picture::displayRect(QSize(4000, 3000), box->decodeSize()).width());
    QVERIFY(box->image().width() > before.width() * 3 / 2);
    viewer.close();
}

void TestScreens::mainWindowInsideAvailableArea_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("1366x768 at 100%") << QStringLiteral("eDP-1");
    QTest::newRow("1920x1080 at 150%") << QStringLiteral("HDMI-1");
    QTest::newRow("2560x1600 at 200%") << QStringLiteral("DP-2");
}

void TestScreens::mainWindowInsideAvailableArea()
{
    QFETCH(QString, screen);
    QScreen* target = screenNamed(screen);
    auto window = m_run->makeWindow();
    placeCentred(*window, target);
    window->show();
    const QRect area = target->availableGeometry();
    const QRect frame = window->frameGeometry();
    QCOMPARE(window->screen(), target);
    QVERIFY2(
        area.contains(frame),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    QVERIFY(qAbs((frame.left() - area.left()) - (area.right() - frame.right())) <= 1);
    QVERIFY(qAbs((frame.top() - area.top()) - (area.bottom() - frame.bottom())) <= 1);

    // A window larger than the area keeps its title bar on the screen.
    QCOMPARE(screens::centredIn(QSize(1024, 720), QRect(0, 0, 1280, 680)), QPoint(128, 0));
}

void TestScreens::settingsKeepTheScreenForThisMachine()
{
    // The title bar's icon has a pixel for each device pixel it covers, and
    // the task bar gets a large picture too.
    auto window = m_run->makeWindow();
    auto* icon = child<QLabel>(window.get(), "图片框1");
    QVERIFY(icon->pixmap().width() >= 24 * window->devicePixelRatioF());
    QVERIFY(window->windowIcon().availableSizes().contains(QSize(256, 256)));

    SettingsPage* page = window->settingsPage();
    page->enter();
    auto* combo = child<QComboBox>(page, "组合框_显示屏幕");
    QVERIFY(combo);
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
        listed << combo->itemText(i);
    std::sort(listed.begin() + 1, listed.end());
    QCOMPARE(listed, (QStringList{QStringLiteral("自动"), QStringLiteral("DP-2（2560×1600）"),
                                  QStringLiteral("HDMI-1（1920×1080）"), QStringLiteral("eDP-1（1366×768）")}));
    QCOMPARE(combo->currentIndex(), 0);

    combo->setCurrentIndex(combo->findText(QStringLiteral("HDMI-1（1920×1080）")));
    child<QPushButton>(page, "超级按钮_保存系统配置")->click();
    QCOMPARE(dialogs::shownMessages().value(0).text, QStringLiteral("修改配置执行情况：真"));
    QCOMPARE(screens::chosenScreen(), QStringLiteral("HDMI-1"));
    QCOMPARE(screens::presentationScreen()->name(), QStringLiteral("HDMI-1"));
    // The bank does not carry it to another machine.
    QFile bank(m_run->dbPath());
    QVERIFY(bank.open(QIODevice::ReadOnly));
    QVERIFY(!bank.readAll().contains("HDMI-1"));

    // Unplugged for now: still the choice, shown as such, and kept when the
    // other settings are saved.
    QVERIFY(screens::setChosenScreen(QStringLiteral("VGA-9")));
    page->enter();
    QCOMPARE(combo->currentText(), QStringLiteral("VGA-9（未连接）"));
    child<QPushButton>(page, "超级按钮_保存系统配置")->click();
    QCOMPARE(screens::chosenScreen(), QStringLiteral("VGA-9"));

    combo->setCurrentIndex(0);
    child<QPushButton>(page, "超级按钮_保存系统配置")->click();
    QCOMPARE(screens::chosenScreen(), QString());
}

int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(kScreens) < 0)
        return 1;
    file.close();
    // Named relative to its folder: the platform's options are split at
    // colons, which a drive letter has. The folder is left again once the
    // platform has read the file.
    const QString workingDir = QDir::currentPath();
    QDir::setCurrent(folder.path());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
    QApplication app(argc, argv);
    QDir::setCurrent(workingDir);
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
