// The Settings page: filling it from Config, the background chooser and its
// tiled preview, saving the config row, and the background controls.
#include "TestSupport.h"

#include "base/AppState.h"
#include "base/Screens.h"
#include "db/Database.h"
#include "draw/DrawPage.h"
#include "seams/Dialogs.h"
#include "settings/SettingsPage.h"
#include "settings/TiledPicture.h"
#include "shell/FloatingDraw.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Bundles a fresh main window with pointers to the Settings page controls the tests read and
// click. Each pointer is looked up once by object name and belongs to the window's widget tree, so
// it is valid only while window lives.
struct Page {
    // Must stay the first member: members are initialized in declaration order, and page and every
    // child lookup below read window.
    std::unique_ptr<MainWindow> window;
    SettingsPage* page;
    QCheckBox* background;
    QCheckBox* windowed;
    QCheckBox* timing;
    QCheckBox* repeat;
    QLineEdit* path;
    TiledPicture* preview;

    explicit Page(TestRun& run)
        : window(run.makeWindow()), page(window->settingsPage()),
          background(child<QCheckBox>(page, "选择框_活动主背景")), windowed(child<QCheckBox>(page, "选择框_窗口小化")),
          timing(child<QCheckBox>(page, "选择框_做题计时")), repeat(child<QCheckBox>(page, "选择框_重复抽取")),
          path(child<QLineEdit>(page, "编辑框_主背景")), preview(child<TiledPicture>(page, "图片框_主背景预览"))
    {
        // Entered once here, so the controls show the Config present when the Page is built; tests
        // that change Config or the row afterwards call enter again themselves.
        page->enter();
    }
    // save and choose click the real buttons, so they run the same slots a user's click would.
    void save() { child<QPushButton>(page, "超级按钮_保存系统配置")->click(); }
    void choose() { child<QPushButton>(page, "超级按钮_选择活动主背景")->click(); }
};

// Reads the single config row as text in a fixed column order (useimage, imageaddr, chongfu,
// jishi, chuangkou), the same order save() builds its expected list in; QList::value gives an
// empty list when there is no row, instead of indexing out of range.
QStringList configRow(TestRun& run)
{
    const QList<QStringList> r =
        run.rows(QStringLiteral("select useimage, imageaddr, chongfu, jishi, chuangkou from config"));
    return r.value(0);
}

// A picture whose left part (stripe pixels wide) is red and the rest blue.
QString stripedPicture(TestRun& run, const QString& name, const QSize& size, int stripe)
{
    // RGB32 has no alpha and BMP is lossless, so pure red and blue come back exactly for the pixel
    // checks in previewTiles.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The temporary QPainter is destroyed at the end of this statement, which ends painting before
    // save() reads the image.
    QPainter(&image).fillRect(0, 0, stripe, size.height(), Qt::red);
    const QString full = QDir(run.runDir()).filePath(name);
    image.save(full, "BMP");
    return full;
}
} // namespace

// QtTest runs each slot once per row added by the slot of the same name with the _data suffix, and
// QFETCH reads that row's columns.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void enterShowsConfig_data();
    void enterShowsConfig();
    void save_data();
    void save();
    void failedSaveStillReloads();
    void saveWithoutTheRowIsNoSuccess_data();
    void saveWithoutTheRowIsNoSuccess();
    void screenChoiceNotKept_data();
    void screenChoiceNotKept();
    void floatingButtonChoice();
    void backgroundControls_data();
    void backgroundControls();
    void chooseBackground_data();
    void chooseBackground();
    void previewTiles_data();
    void previewTiles();
    void hostilePreviewEmpty_data();
    void hostilePreviewEmpty();
    void dataFolderLink();
};

namespace {
// Stands in for the file manager: takes the URLs the desktop would open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Sends every file URL passed to QDesktopServices::openUrl to open() instead of the desktop;
    // the slot is named by string, so it must stay a slot called open taking a QUrl.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Restores the default handler when the object goes out of scope, so the capture lasts only
    // for the test that made it.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};
} // namespace

// "<abs>" is a marker that the test replaces with a real absolute path, because the temporary
// folder is known only at run time.
void TestSettings::enterShowsConfig_data()
{
    QTest::addColumn<QString>("imageaddr");
    QTest::addColumn<bool>("shown");
    QTest::newRow("relative, present") << "pics/bg.jpg" << true;
    QTest::newRow("absolute, present") << "<abs>" << true;
    QTest::newRow("missing") << "nothing.jpg" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSettings::enterShowsConfig()
{
    QFETCH(QString, imageaddr);
    QFETCH(bool, shown);
    TestRun run;
    // Used only by the absolute row, to place a picture outside the run directory.
    QTemporaryDir elsewhere;
    // Made in every row, so the missing and empty rows differ from the first only in the stored
    // address.
    run.makePicture(QStringLiteral("pics/bg.jpg"));
    if (imageaddr == QLatin1String("<abs>"))
        imageaddr = run.makePicture(elsewhere.filePath(QStringLiteral("bg.jpg")));
    // The flags get mixed values (windowed and repeat on, background and timing off), so any two
    // checkboxes swapped in loading would fail a check below.
    QVERIFY(run.exec(QStringLiteral("update config set useimage=0, chuangkou=1, chongfu=1, jishi=0, imageaddr='%1'")
                         .arg(imageaddr)));
    Page p(run);
    QVERIFY(!p.background->isChecked());
    QVERIFY(p.windowed->isChecked());
    QVERIFY(p.repeat->isChecked());
    QVERIFY(!p.timing->isChecked());
    // The box shows the address exactly as stored; a relative one is not turned into a full path.
    QCOMPARE(p.path->text(), imageaddr);
    QCOMPARE(!p.preview->tile().isNull(), shown);
    QVERIFY(dialogs::shownMessages().isEmpty());
}

// typed goes into the path box and stored is what the row must hold afterwards. In the blanks row,
// ASCII spaces and the ideographic space U+3000 at both ends are trimmed while the inner space and
// the apostrophe stay; the last row checks that the text is stored literally and chongfu still
// gets the value from its box.
void TestSettings::save_data()
{
    QTest::addColumn<bool>("useimage");
    QTest::addColumn<bool>("chuangkou");
    QTest::addColumn<bool>("jishi");
    QTest::addColumn<bool>("chongfu");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("all off, empty path") << false << false << false << false << ""
                                         << "";
    QTest::newRow("all on") << true << true << true << true << "main.jpg"
                            << "main.jpg";
    QTest::newRow("background and repeat") << true << false << false << true << "main.jpg"
                                           << "main.jpg";
    QTest::newRow("timing only") << false << false << true << false << "main.jpg"
                                 << "main.jpg";
    QTest::newRow("windowed only") << false << true << false << false << "main.jpg"
                                   << "main.jpg";
    QTest::newRow("blanks around, quote inside") << true << false << true << false << "  my pics/it's bg.jpg \u3000"
                                                 << "my pics/it's bg.jpg";
    QTest::newRow("statement in the path") << true << true << true << true << "x',chongfu=false where ID = 1; --"
                                           << "x',chongfu=false where ID = 1; --";
}

void TestSettings::save()
{
    QFETCH(bool, useimage);
    QFETCH(bool, chuangkou);
    QFETCH(bool, jishi);
    QFETCH(bool, chongfu);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestRun run;
    Page p(run);
    p.background->setChecked(useimage);
    p.windowed->setChecked(chuangkou);
    p.timing->setChecked(jishi);
    p.repeat->setChecked(chongfu);
    p.path->setText(typed);
    p.save();

    // The row comes back as text, so booleans are compared as "1" and "0".
    const auto bit = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    QCOMPARE(configRow(run), (QStringList{bit(useimage), stored, bit(chongfu), bit(jishi), bit(chuangkou)}));
    // Still one row: saving updates the row and never inserts another.
    QCOMPARE(run.value(QStringLiteral("select count(*) from config")), QStringLiteral("1"));
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    // The report ends in truthText(true).
    QCOMPARE(shown[0].text, QStringLiteral("修改配置执行情况：真"));
    QCOMPARE(shown[0].title, QStringLiteral("提醒"));
    QCOMPARE(shown[0].style, int(dialogs::StyleInfo));
    // Config is reloaded from the row.
    const Config& c = appState().config;
    // Config is read back from the row, so it holds the trimmed path (stored), not the typed one.
    QCOMPARE(c.useimage, useimage);
    QCOMPARE(c.chuangkou, chuangkou);
    QCOMPARE(c.jishi, jishi);
    QCOMPARE(c.chongfu, chongfu);
    QCOMPARE(c.imageaddr, stored);
    // The save leaves no database connection open.
    QVERIFY(!db::connection().isOpen());
}

void TestSettings::failedSaveStillReloads()
{
    TestRun run;
    Page p(run);
    // Changed behind the page's back: only a reload can bring it into Config.
    QVERIFY(run.exec(QStringLiteral("update config set chongfu=1")));
    const QStringList before = configRow(run);
    p.timing->setChecked(false);
    p.path->setText(QString(300, QLatin1Char('a'))); // longer than the column allows
    p.save();
    // The report ends in truthText(false).
    QCOMPARE(dialogs::shownMessages().value(0).text, QStringLiteral("修改配置执行情况：假"));
    QCOMPARE(configRow(run), before);
    QVERIFY(appState().config.chongfu);
    // jishi stays set although its box was cleared, because after the failed save Config is
    // reloaded from the unchanged row, not taken from the controls.
    QVERIFY(appState().config.jishi);
}

// Both rows leave no row the page can update; the save must then report 假 and change nothing in
// the table.
void TestSettings::saveWithoutTheRowIsNoSuccess_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("row of another ID") << QStringLiteral("update config set ID=2");
    QTest::newRow("no row") << QStringLiteral("delete from config");
}

void TestSettings::saveWithoutTheRowIsNoSuccess()
{
    QFETCH(QString, change);
    TestRun run;
    Page p(run);
    QVERIFY(run.exec(change));
    const QList<QStringList> before = run.rows(QStringLiteral("select * from config"));
    // Flipping timing gives the save a real change to write.
    p.timing->setChecked(!p.timing->isChecked());
    p.save();
    QCOMPARE(dialogs::shownMessages().value(0).text, QStringLiteral("修改配置执行情况：假"));
    QCOMPARE(run.rows(QStringLiteral("select * from config")), before);
}

// firstLine reports the bank result; screenLine introduces the file error, and its wording depends
// on whether the bank save worked. An empty change leaves the row in place.
void TestSettings::screenChoiceNotKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("screenLine");
    QTest::newRow("bank written") << QString() << QStringLiteral("修改配置执行情况：真")
                                  << QStringLiteral("但显示屏幕和悬浮按钮的选择没能保存：");
    QTest::newRow("bank not written") << QStringLiteral("delete from config") << QStringLiteral("修改配置执行情况：假")
                                      << QStringLiteral("显示屏幕和悬浮按钮的选择也没能保存：");
}

void TestSettings::screenChoiceNotKept()
{
    // The user's settings folder cannot be made (as with a read-only
    // ~/.config): only the screen choice is lost, and the report says so.
    QFETCH(QString, change);
    QFETCH(QString, firstLine);
    QFETCH(QString, screenLine);
    TestRun run;
    Page p(run);
    if (!change.isEmpty())
        QVERIFY(run.exec(change));
    // The settings file sits two levels under the folder that setSettingsFolder takes, so taking
    // the parent twice recovers the folder to restore afterwards.
    const QString keptFolder = QFileInfo(QFileInfo(screens::settingsFile()).path()).path();
    // A projector chosen before (unplugged here), so saving writes the choice.
    QVERIFY(screens::setChosenScreen(QStringLiteral("VGA-9")));
    // Entered again so the page holds the chosen screen and the save has a choice to write.
    p.page->enter();
    QTemporaryDir blocked;
    // a-file is a plain file, so a-file/config can never be made as a folder and writing the
    // settings file fails.
    QFile(blocked.filePath(QStringLiteral("a-file"))).open(QIODevice::WriteOnly);
    screens::setSettingsFolder(blocked.filePath(QStringLiteral("a-file/config")));
    // Taken before the folder is restored, in native separators as the message shows it.
    const QString unwritable = QDir::toNativeSeparators(screens::settingsFile());
    p.timing->setChecked(!p.timing->isChecked());
    p.save();
    // Restored before any check, because a failing QCOMPARE returns at once and would leave later
    // tests with the blocked folder and a chosen screen.
    screens::setSettingsFolder(keptFolder);
    QVERIFY(screens::setChosenScreen(QString()));

    // The first line and the screen line are joined by a newline, and the file error follows the
    // screen line directly.
    QCOMPARE(dialogs::shownMessages().value(0).text,
             firstLine + QLatin1Char('\n') + screenLine + QStringLiteral("无法写入文件“%1”").arg(unwritable));
    // Only when the bank row was written does Config take the timing box's value.
    if (change.isEmpty())
        QCOMPARE(appState().config.jishi, p.timing->isChecked());
}

void TestSettings::floatingButtonChoice()
{
    // This machine's choice, beside the screen's: saved with 保存配置, the
    // button follows at once and at the next start; never in the bank.
    TestRun run;
    // Snapshot of the whole table, to prove the choice never reaches it.
    const QList<QStringList> configBefore = run.rows(QStringLiteral("select * from config"));
    Page p(run);
    auto* box = child<QCheckBox>(p.page, "选择框_悬浮按钮");
    QVERIFY(!box->isChecked());
    box->setChecked(true);
    p.save();
    QVERIFY(screens::floatingButtonShown());
    QVERIFY(p.window->floatingDraw()->isShown());
    QCOMPARE(run.rows(QStringLiteral("select * from config")), configBefore);
    {
        // A second Page builds a new window that reads the stored choice, as the next start would;
        // the inner scope destroys it before the first page is used again.
        Page again(run);
        QVERIFY(child<QCheckBox>(again.page, "选择框_悬浮按钮")->isChecked());
    }
    // Clearing the box and saving hides the button again at once.
    box->setChecked(false);
    p.save();
    QVERIFY(!screens::floatingButtonShown());
    QVERIFY(!p.window->floatingDraw()->isShown());
}

void TestSettings::backgroundControls_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored on, box cleared") << true;
    QTest::newRow("stored off, box checked") << false;
}

void TestSettings::backgroundControls()
{
    QFETCH(bool, stored);
    TestRun run;
    QVERIFY(run.exec(QStringLiteral("update config set useimage=%1").arg(int(stored))));
    Page p(run);
    // The Draw page's background button and the path box both follow the background checkbox.
    QPushButton* button = p.window->drawPage()->backgroundButton();
    // Entering the page leaves what loadConfig set.
    QCOMPARE(!button->isHidden(), stored);
    QCOMPARE(button->isEnabled(), stored);
    QCOMPARE(p.path->isEnabled(), stored);

    // Toggling the box changes the enabled state of the button and the path box at once, while the
    // button's visibility changes only on save.
    p.background->click();
    QCOMPARE(p.background->isChecked(), !stored);
    QCOMPARE(!button->isHidden(), stored); // visibility waits for the save
    QCOMPARE(button->isEnabled(), !stored);
    QCOMPARE(p.path->isEnabled(), !stored);

    p.save();
    QCOMPARE(!button->isHidden(), !stored);
    QCOMPARE(button->isEnabled(), !stored);
    QCOMPARE(p.path->isEnabled(), !stored);

    // Leaving unsaved changes: the next entry shows Config again and keeps
    // the enabled state.
    p.background->click();
    // Worked through: after the save Config holds !stored; the click sets the box to stored and
    // enables the path box only if stored; enter puts the box back to !stored from Config but
    // leaves the path box enabled as the click left it, stored.
    p.page->enter();
    QCOMPARE(p.background->isChecked(), !stored);
    QCOMPARE(p.path->isEnabled(), stored);
}

void TestSettings::chooseBackground_data()
{
    QTest::addColumn<QString>("where"); // "inside", "outside", "png" or "cancel"
    QTest::newRow("under the run directory") << "inside";
    QTest::newRow("outside the run directory") << "outside";
    QTest::newRow("a PNG screenshot") << "png";
    QTest::newRow("cancelled") << "cancel";
}

void TestSettings::chooseBackground()
{
    QFETCH(QString, where);
    TestRun run;
    QTemporaryDir elsewhere;
    Page p(run);
    QString chosen;
    QString expected = QStringLiteral("main.jpg");
    if (where == QLatin1String("inside")) {
        chosen = run.makePicture(QStringLiteral("img/bg 1.jpg"));
        // A picture under the run directory is stored relative to it in native separators; one
        // outside keeps its full path.
        expected = QDir::toNativeSeparators(QStringLiteral("img/bg 1.jpg"));
    } else if (where == QLatin1String("outside")) {
        chosen = run.makePicture(elsewhere.filePath(QStringLiteral("bg.jpg")));
        expected = chosen;
    } else if (where == QLatin1String("png")) {
        // A PNG with a Chinese name is accepted the same way.
        chosen = run.makePicture(QStringLiteral("img/截图.png"), QSize(64, 48), Qt::blue, "PNG");
        expected = QDir::toNativeSeparators(QStringLiteral("img/截图.png"));
    }
    // An empty list is queued for the cancel row, so choose() receives no file.
    dialogs::setNextFiles(chosen.isEmpty() ? QStringList() : QStringList{chosen});
    p.choose();
    QCOMPARE(p.path->text(), expected);
    QCOMPARE(p.preview->tile().isNull(), chosen.isEmpty()); // no main.jpg in a test run
    QCOMPARE(appState().config.imageaddr, QStringLiteral("main.jpg"));

    p.save();
    QCOMPARE(appState().config.imageaddr, expected);
}

void TestSettings::previewTiles_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("stripe");
    QTest::addColumn<QList<QPoint>>("redAt");
    QTest::addColumn<QList<QPoint>>("blueAt");
    // Points inside the 1-pixel border, relative to the box.
    QTest::newRow("small picture repeats both ways")
        << QSize(50, 40) << 20 << QList<QPoint>{{11, 11}, {61, 11}, {11, 51}, {351, 211}}
        << QList<QPoint>{{31, 11}, {81, 51}, {341, 1}};
    QTest::newRow("wide picture is cut at the box and repeats downwards")
        << QSize(600, 30) << 20 << QList<QPoint>{{11, 11}, {11, 41}, {11, 211}} << QList<QPoint>{{31, 41}, {381, 211}};
    QTest::newRow("large picture shows its top left part")
        << QSize(2000, 1500) << 400 << QList<QPoint>{{1, 1}, {382, 214}} << QList<QPoint>{};
    // A full decode of 192 MB, past Qt's default limit: shown whatever was
    // read before in the process.
    QTest::newRow("8000x6000 BMP shows its top left part")
        << QSize(8000, 6000) << 400 << QList<QPoint>{{1, 1}, {382, 214}} << QList<QPoint>{};
}

void TestSettings::previewTiles()
{
    QFETCH(QSize, size);
    QFETCH(int, stripe);
    QFETCH(QList<QPoint>, redAt);
    QFETCH(QList<QPoint>, blueAt);
    TestRun run;
    Page p(run);
    // The striped BMP is queued for the file dialog and then chosen through the button.
    dialogs::setNextFiles({stripedPicture(run, QStringLiteral("bg.bmp"), size, stripe)});
    p.choose();
    // grab() renders the widget, so the checks see the painted tiling, not only the tile image.
    const QImage shown = p.preview->grab().toImage();
    for (const QPoint& point : redAt)
        QCOMPARE(QColor(shown.pixel(point)), QColor(Qt::red));
    for (const QPoint& point : blueAt)
        QCOMPARE(QColor(shown.pixel(point)), QColor(Qt::blue));
    // Whatever the picture size, the tile kept is no larger than the box's inside.
    QVERIFY(p.preview->tile().width() <= 382 && p.preview->tile().height() <= 214);
}

void TestSettings::hostilePreviewEmpty_data()
{
    // Rows come from the shared hostile-picture table, with a kind column.
    addHostilePictureRows();
}

void TestSettings::hostilePreviewEmpty()
{
    QFETCH(QString, kind);
    TestRun run;
    Page p(run);
    HostilePicture file(kind, run.runDir());
    // The address goes straight into Config and the page is entered, so it loads the file with no
    // dialog or save.
    appState().config.imageaddr = file.path();
    // Made before enter, so riseMB() measures the memory used while the page loads the file.
    const PeakMemory memory;
    p.page->enter();
    QCOMPARE(p.path->text(), file.path());
    QVERIFY(p.preview->tile().isNull());
    // The middle of the box keeps the empty background colour, so nothing from the file was
    // painted.
    QCOMPARE(QColor(p.preview->grab().toImage().pixel(191, 108)), QColor(236, 236, 236));
    QVERIFY(!file.readerWasStuck());
    QVERIFY2(memory.riseMB() < kRefusedPictureMB, qPrintable(QString::number(memory.riseMB())));
    QVERIFY(dialogs::shownMessages().isEmpty());
}

void TestSettings::dataFolderLink()
{
    TestRun run;
    Page p(run);
    auto* link = child<QLabel>(p.page, "超级链接框_数据文件夹");
    // The folder is cleaned and put in native separators, the form the link shows.
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(run.runDir()));
    // The tooltip begins with the folder and a newline; more text may follow.
    QVERIFY(link->toolTip().startsWith(folder + QLatin1Char('\n')));
    // The text is either the whole folder or an elided form containing U+2026.
    QVERIFY(link->text() == folder || link->text().contains(QChar(0x2026)));
    // In the page's empty part: it covers no other control.
    for (const QWidget* other : p.page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other->objectName() == QStringLiteral("超级链接框_数据文件夹") ||
            other->objectName() == QStringLiteral("透明标签_数据文件夹"))
            continue;
        QVERIFY2(!other->geometry().intersects(link->geometry()), qPrintable(other->objectName()));
        QVERIFY2(!other->geometry().intersects(child<QLabel>(p.page, "透明标签_数据文件夹")->geometry()),
                 qPrintable(other->objectName()));
    }

    OpenedUrls opened;
    QTest::mouseClick(link, Qt::LeftButton);
    // Clicking the link must open exactly the run directory as a file URL, with no message.
    QCOMPARE(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(run.runDir())}));
    QVERIFY(dialogs::shownMessages().isEmpty());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
