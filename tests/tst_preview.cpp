// The question preview window: layout, paging with buttons, arrow keys and
// a clicker's PageDown and PageUp, zoom, dragging, closing, and opening from
// the Bank page.
#include "TestSupport.h"

#include "bank/BankPage.h"
#include "bank/PreviewWindow.h"
#include "base/AppState.h"
#include "pictures/PictureBox.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {
const QColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};

// One picture per row, each in its own colour; the stored paths are relative.
QStringList makeRows(TestRun& run, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString stored = QStringLiteral("题库/语文0%1.bmp").arg(i + 1);
        run.makePicture(stored, QSize(40, 30), kColours[i], "BMP");
        paths << stored;
    }
    return paths;
}

// The row whose picture the window shows, or -1 for an empty picture.
int shownRow(const bank::PreviewWindow& window)
{
    const QImage& image = window.pictureBox()->image();
    if (image.isNull())
        return -1;
    const QColor colour = image.pixelColor(image.width() / 2, image.height() / 2);
    for (int i = 0; i < 5; ++i)
        if (colour == kColours[i])
            return i;
    return -2;
}

std::unique_ptr<bank::PreviewWindow> openWindow(const QStringList& rows, int current)
{
    appState().imageToShow = rows.value(current);
    auto window =
        std::make_unique<bank::PreviewWindow>(int(rows.size()), current, [rows](int row) { return rows.value(row); });
    window->show();
    return window;
}

QPushButton* button(QWidget* window, const char* name)
{
    return child<QPushButton>(window, name);
}
} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void layoutOnClassroomScreen();
    void windowCoversScreen();
    void paging_data();
    void paging();
    void arrowsOnlyWhileOpen();
    void zoomSteps_data();
    void zoomSteps();
    void zoomStartsAfreshEachOpening();
    void quickPagingShowsTheRightPicture();
    void pictureReplacedWhileOpen();
    void drag();
    void closesWithoutQuestion_data();
    void closesWithoutQuestion();
    void fromBankPage_data();
    void fromBankPage();
};

void TestPreview::layoutOnClassroomScreen()
{
    const bank::PreviewLayout l = bank::previewLayout(QSize(1366, 768));
    QCOMPARE(l.close, QRect(1306, 0, 60, 36));
    QCOMPARE(l.zoomIn, QRect(1306, 682, 60, 36));
    QCOMPARE(l.zoomOut, QRect(1306, 727, 60, 36));
    QCOMPARE(l.previous, QRect(563, 727, 100, 36));
    QCOMPARE(l.next, QRect(703, 727, 100, 36));
    QCOMPARE(l.picture, QRect(1, 36, 1364, 730));
    QCOMPARE(l.titleBar, QRect(0, 0, 1366, 36));
    QCOMPARE(l.frame, QRect(0, 0, 1366, 768));
    // An odd width truncates the half.
    QCOMPARE(bank::previewLayout(QSize(1025, 720)).previous.x(), 512 - 120);
}

void TestPreview::windowCoversScreen()
{
    TestRun run;
    auto window = openWindow({}, -1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const bank::PreviewLayout l = bank::previewLayout(screen.size());
    QCOMPARE(window->geometry(), screen);
    QVERIFY(window->windowTitle().isEmpty());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QVERIFY(!window->parentWidget());
    QCOMPARE(window->pictureBox()->geometry(), l.picture);
    QCOMPARE(button(window.get(), "超级按钮_关闭")->geometry(), l.close);
    QCOMPARE(button(window.get(), "超级按钮_查看_下一题")->geometry(), l.next);
    QCOMPARE(child<QWidget>(window.get(), "透明标签_标题")->property("text").toString(),
             QStringLiteral("题目预览——ESC关闭"));
    QVERIFY(child<QWidget>(window.get(), "标签1")->isHidden());
}

void TestPreview::paging_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("steps");    // R/L arrow keys, D/U PageDown/PageUp, n/p the buttons
    QTest::addColumn<QList<int>>("shown"); // row shown at opening and after each step; -1 empty
    QTest::newRow("third row") << 5 << 2 << "RLL" << QList<int>{2, 3, 2, 1};
    QTest::newRow("third row, buttons") << 5 << 2 << "npp" << QList<int>{2, 3, 2, 1};
    QTest::newRow("third row, clicker") << 5 << 2 << "DUU" << QList<int>{2, 3, 2, 1};
    QTest::newRow("last row, clicker") << 3 << 2 << "DU" << QList<int>{2, 2, 1};
    QTest::newRow("no row, PageDown") << 3 << -1 << "D" << QList<int>{-1, 0};
    QTest::newRow("last row") << 3 << 2 << "RnL" << QList<int>{2, 2, 2, 1};
    QTest::newRow("first row") << 3 << 0 << "LpR" << QList<int>{0, 0, 0, 1};
    QTest::newRow("no row, Right") << 3 << -1 << "R" << QList<int>{-1, 0};
    QTest::newRow("no row, Left then Right") << 3 << -1 << "LR" << QList<int>{-1, -1, 1};
    QTest::newRow("empty bank") << 0 << -1 << "RLRnp" << QList<int>{-1, -1, -1, -1, -1, -1};
}

void TestPreview::paging()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(QString, steps);
    QFETCH(QList<int>, shown);
    TestRun run;
    auto window = openWindow(makeRows(run, rows), current);
    QList<int> seen{shownRow(*window)};
    for (const QChar step : steps) {
        if (step == QLatin1Char('R'))
            QTest::keyClick(window.get(), Qt::Key_Right);
        else if (step == QLatin1Char('L'))
            QTest::keyClick(window.get(), Qt::Key_Left);
        else if (step == QLatin1Char('D'))
            QTest::keyClick(window.get(), Qt::Key_PageDown);
        else if (step == QLatin1Char('U'))
            QTest::keyClick(window.get(), Qt::Key_PageUp);
        else if (step == QLatin1Char('n'))
            button(window.get(), "超级按钮_查看_下一题")->click();
        else
            button(window.get(), "超级按钮_查看_上一题")->click();
        seen << shownRow(*window);
    }
    QCOMPARE(seen, shown);
    // Paging keeps the box where it was.
    QCOMPARE(window->pictureBox()->pos(), QPoint(1, 36));
}

void TestPreview::arrowsOnlyWhileOpen()
{
    TestRun run;
    const QStringList rows = makeRows(run, 3);
    QLineEdit other;
    other.setText(QStringLiteral("abc"));
    auto window = openWindow(rows, 0);

    // With a modifier the arrows are not the preview's.
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(window->previewIndex(), 0);
    // Without one they page, whichever widget gets them.
    QTest::keyClick(&other, Qt::Key_Right);
    QCOMPARE(window->previewIndex(), 1);

    window->close();
    other.setCursorPosition(3);
    QTest::keyClick(&other, Qt::Key_Left);
    QCOMPARE(other.cursorPosition(), 2); // given back
    QCOMPARE(window->previewIndex(), 1);
}

void TestPreview::zoomSteps_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QList<QSize>>("sizes"); // in, in, out, out, out
    QTest::newRow("1364x730") << QSize(1364, 730)
                              << QList<QSize>{{1500, 803}, {1650, 883}, {1500, 802}, {1363, 729}, {1363, 729}};
    // Whole-number arithmetic: 30 * 1.1 is 33, not 32.
    QTest::newRow("30x20") << QSize(30, 20) << QList<QSize>{{33, 22}, {36, 24}, {32, 21}, {29, 19}, {29, 19}};
}

void TestPreview::zoomSteps()
{
    QFETCH(QSize, from);
    QFETCH(QList<QSize>, sizes);
    QList<QSize> seen;
    QSize size = from;
    size = bank::zoomedIn(size);
    seen << size;
    size = bank::zoomedIn(size);
    seen << size;
    size = bank::zoomedOut(size);
    seen << size;
    size = bank::zoomedOut(size);
    seen << size;
    seen << size; // the third zoom out has no step to undo
    QCOMPARE(seen, sizes);

    // The window follows the same steps on its picture box.
    TestRun run;
    auto window = openWindow(makeRows(run, 1), 0);
    window->pictureBox()->resize(from);
    const char* clicks[] = {"超级按钮_查看_放大", "超级按钮_查看_放大", "超级按钮_查看_缩小", "超级按钮_查看_缩小",
                            "超级按钮_查看_缩小"};
    QList<QSize> boxSizes;
    for (const char* name : clicks) {
        button(window.get(), name)->click();
        boxSizes << window->pictureBox()->size();
    }
    // Undoing the last step gives the box its size from before the first,
    // which the truncated divisions alone would miss by a pixel or two.
    QList<QSize> expected = sizes;
    expected[3] = from;
    expected[4] = from;
    QCOMPARE(boxSizes, expected);
    QCOMPARE(window->pictureBox()->pos(), QPoint(1, 36));
    QCOMPARE(window->zoomSteps(), 0);
}

void TestPreview::zoomStartsAfreshEachOpening()
{
    TestRun run;
    const QStringList rows = makeRows(run, 1);
    QSize opening;
    {
        auto first = openWindow(rows, 0);
        opening = first->pictureBox()->size();
        first->previewZoomIn();
        first->previewZoomIn();
        first->close();
    }
    auto second = openWindow(rows, 0);
    QCOMPARE(second->pictureBox()->size(), opening);
    second->previewZoomOut();
    QCOMPARE(second->pictureBox()->size(), opening);
}

void TestPreview::quickPagingShowsTheRightPicture()
{
    // Photos large enough to be still decoding on the worker when the next
    // key arrives; rows 3 and 4 share one file.
    TestRun run;
    QStringList rows;
    for (int i = 0; i < 4; ++i) {
        const QString stored = QStringLiteral("题库/语文0%1.jpg").arg(i + 1);
        run.makePicture(stored, QSize(3000, 2000), kColours[i]);
        rows << stored;
    }
    rows << rows.last();
    const auto rowShown = [](const bank::PreviewWindow& window) {
        const QImage& image = window.pictureBox()->image();
        if (image.isNull())
            return -1;
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        for (int i = 0; i < 4; ++i) {
            const QColor k = kColours[i];
            if (qAbs(c.red() - k.red()) < 40 && qAbs(c.green() - k.green()) < 40 && qAbs(c.blue() - k.blue()) < 40)
                return i;
        }
        return -2;
    };
    const auto decodedForBox = [](const bank::PreviewWindow& window) {
        const PictureBox* box = window.pictureBox();
        return box->image().size() == picture::displayRect(box->naturalSize(), box->size()).size();
    };
    auto window = openWindow(rows, 0);

    QList<int> seen;
    for (const char key : QByteArrayLiteral("RRLRRRLL")) {
        QTest::keyClick(window.get(), key == 'R' ? Qt::Key_Right : Qt::Key_Left);
        seen << rowShown(*window);
        QVERIFY(decodedForBox(*window));
    }
    QCOMPARE(seen, (QList<int>{1, 2, 1, 2, 3, 3, 3, 2})); // the fifth row shows the fourth's file
    QCOMPARE(window->previewIndex(), 2);

    // Pictures decoded ahead for the smaller box are not shown in the zoomed one.
    window->previewZoomIn();
    window->previewZoomIn();
    QTest::keyClick(window.get(), Qt::Key_Left);
    QCOMPARE(rowShown(*window), 1);
    QVERIFY(decodedForBox(*window));
    QTest::keyClick(window.get(), Qt::Key_Right);
    QCOMPARE(rowShown(*window), 2);
    QVERIFY(decodedForBox(*window));

    // What is held: the picture on show and those a step away, nothing more.
    const QString dir = QDir::fromNativeSeparators(run.runDir());
    QCOMPARE(window->prefetchedPaths(), (QStringList{dir + rows[2], dir + rows[3], dir + rows[1]}));
}

void TestPreview::pictureReplacedWhileOpen()
{
    // The teacher may fix a picture in another program while the preview
    // stays open: paging to it must show the file as it is now, not what was
    // decoded ahead or kept for paging back.
    TestRun run;
    const QStringList rows = makeRows(run, 3);
    auto window = openWindow(rows, 0);
    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Left); // row 1 is now held decoded
    QCOMPARE(shownRow(*window), 0);
    run.makePicture(rows[1], QSize(50, 30), kColours[4], "BMP");
    QFile file(QDir(run.runDir()).filePath(rows[1]));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    file.close();
    QTest::keyClick(window.get(), Qt::Key_Right);
    QCOMPARE(shownRow(*window), 4);
}

void TestPreview::drag()
{
    TestRun run;
    auto window = openWindow(makeRows(run, 1), 0);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    PictureBox* box = window->pictureBox();
    const QPoint start = box->pos();
    const QPoint grip(200, 200); // in the box

    QTest::mousePress(box, Qt::LeftButton, {}, grip);
    QTest::mouseMove(box, grip + QPoint(100, 50));
    QTest::mouseRelease(box, Qt::LeftButton, {}, grip); // the box moved with the pointer
    QCOMPARE(box->pos(), start + QPoint(100, 50));

    // The pointer is held inside the frame: dragging far to the right moves
    // the grabbed point at most to the frame's last column.
    const QPoint moved = box->pos();
    QTest::mousePress(box, Qt::LeftButton, {}, grip);
    const int frameRight = window->width() - 1;
    QTest::mouseMove(box, grip + QPoint(5 * window->width(), 0));
    QCOMPARE(box->pos(), QPoint(frameRight - grip.x(), moved.y()));
    QTest::mouseRelease(box, Qt::LeftButton);

    // Moving without the button pressed drags nothing.
    const QPoint after = box->pos();
    QTest::mouseMove(box, QPoint(10, 10));
    QCOMPARE(box->pos(), after);
}

void TestPreview::closesWithoutQuestion_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("关闭") << true;
    QTest::newRow("Esc") << false;
}

void TestPreview::closesWithoutQuestion()
{
    QFETCH(bool, byButton);
    TestRun run;
    auto window = openWindow(makeRows(run, 2), 0);
    if (byButton)
        QTest::mouseClick(button(window.get(), "超级按钮_关闭"), Qt::LeftButton);
    else
        QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QVERIFY(dialogs::shownMessages().isEmpty());
}

void TestPreview::fromBankPage_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QList<int>>("shown"); // at opening, after Right
    QTest::newRow("button, third row") << false << 2 << true << QList<int>{2, 3};
    QTest::newRow("button, no row") << false << -1 << true << QList<int>{-1, 0};
    QTest::newRow("double-click, second row") << true << 1 << true << QList<int>{1, 2};
    QTest::newRow("double-click, no row") << true << -1 << false << QList<int>{};
}

void TestPreview::fromBankPage()
{
    QFETCH(bool, doubleClick);
    QFETCH(int, selected);
    QFETCH(bool, opens);
    QFETCH(QList<int>, shown);
    TestRun run;
    auto mainWindow = run.makeWindow();
    const QStringList rows = makeRows(run, 4);
    for (const QString& path : rows)
        QVERIFY(
            run.exec(QStringLiteral("insert into tiku (kemu, tihao, tihaoid, lujing) values ('语文', '%1', '%2', '%3')")
                         .arg(QFileInfo(path).completeBaseName(), QFileInfo(path).completeBaseName().right(2), path)));
    BankPage* bank = mainWindow->bankPage();
    bank->enter();
    QCOMPARE(bank->rowCount(), 4);
    if (selected >= 0)
        bank->questionView()->selectRow(selected);
    // Where the process happens to be must not matter.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());

    QList<int> seen;
    bool opened = false;
    QTimer::singleShot(0, bank, [&] {
        auto* preview = qobject_cast<bank::PreviewWindow*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        opened = true;
        seen << shownRow(*preview);
        QTest::keyClick(preview, Qt::Key_Right);
        seen << shownRow(*preview);
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    if (doubleClick)
        bank::openPreviewFromDoubleClick(bank);
    else
        child<QPushButton>(bank, "超级按钮_预览题目")->click();
    QCoreApplication::processEvents(); // a timer that found no window fires now
    QDir::setCurrent(cwd);

    QCOMPARE(opened, opens);
    QCOMPARE(seen, shown);
    if (opens)
        QCOMPARE(appState().imageToShow, rows.value(shown.last()));
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
