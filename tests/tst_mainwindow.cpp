// Start-up, configuration loading and page navigation of the main window.
#include "TestSupport.h"

#include "bank/BankPage.h"
#include "bank/EditPage.h"
#include "base/AppState.h"
#include "base/TextConventions.h"
#include "db/Database.h"
#include "draw/DrawPage.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "settings/SettingsPage.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "widgets/DesignScale.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

// Drives the main window through Qt Test slots, where each test builds its own TestRun and window
// and then checks the global appState(), the database file and the messages recorded by the
// dialogs seam. The start-up tests cover writing the blank database, keeping an existing one, a
// directory that cannot be written, a held file, leftover temporary copies and unreadable content.
// The config tests trace how the config table reaches appState().config and the background
// controls. Navigation tests step through page enter calls, the back button and goHome, then
// compare currentPage, back-button visibility and appState().returnPage. The rest cover the date
// label through an installed ManualClock, dragging by mouse and touch, minimize and Escape, and
// fitTo's scaling of size, places and fonts.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these private slots in declaration order, and a slot with a matching _data slot
    // runs once for each row that slot adds.
    void startUpWritesMissingDatabase();
    void startUpKeepsExistingDatabase();
    void startUpInChineseDirectory();
    void startUpWhereNothingCanBeWritten();
    void startUpWithTheFileHeld();
    void startUpRemovesLeftoversOfTheBlankWrite();
    void startUpRefusesBrokenFile_data();
    void startUpRefusesBrokenFile();
    void emptyConfigTableWarns();
    void missingConfigTableLoadsAllFalse();
    void loadConfigDrivesBackgroundControls();
    void dateLabel_data();
    void dateLabel();
    void windowAsDesigned();
    void navigation_data();
    void navigation();
    void homePressesNoButtonOnClickerKeys_data();
    void homePressesNoButtonOnClickerKeys();
    void backClosesConnection();
    void backReloadsNothing();
    void dragMovesWindow_data();
    void dragMovesWindow();
    void minimizeLinkAndEsc();
    void fitsSmallerArea_data();
    void fitsSmallerArea();
    void fitsBackToDesign();
};

void TestMainWindow::startUpWritesMissingDatabase()
{
    // The false argument leaves dbPath without a file, as the first check confirms, so start-up
    // has to write the blank database itself.
    TestRun run(false);
    QVERIFY(!QFile::exists(run.dbPath()));
    auto window = run.makeWindow();
    QVERIFY(QFile::exists(run.dbPath()));
    QVERIFY(dialogs::shownMessages().isEmpty());
    // Start-up leaves the connection closed after loading, so nothing keeps the newly written file
    // open.
    QVERIFY(!db::connection().isOpen());
    const Config& c = appState().config;
    // These are the blank database's config values as loaded: useimage, jishi and chuangkou set,
    // chongfu clear.
    QVERIFY(c.useimage && c.jishi && c.chuangkou && !c.chongfu);
    QCOMPARE(c.imageaddr, QStringLiteral("main.jpg"));
    QVERIFY(appState().dbPath.endsWith(QStringLiteral("tiku.mdb")));
    // runDir keeps a trailing separator, so file names are appended directly, as dbPath is in the
    // Chinese-directory test.
    QVERIFY(appState().runDir.endsWith(QDir::separator()));
}

void TestMainWindow::startUpKeepsExistingDatabase()
{
    TestRun run;
    // The subject row is inserted before the snapshot, so the byte comparison afterwards shows
    // that start-up neither rewrote nor replaced an existing file.
    QVERIFY(run.exec(QStringLiteral("insert into kemu (name) values ('语文')")));
    const QByteArray before = text::readWholeFile(run.dbPath());
    auto window = run.makeWindow();
    QCOMPARE(run.value(QStringLiteral("select name from kemu")), QStringLiteral("语文"));
    QCOMPARE(text::readWholeFile(run.dbPath()), before);
}

void TestMainWindow::startUpInChineseDirectory()
{
    TestRun run(false);
    const QString name = QStringLiteral("抽题 系统");
    QVERIFY(QDir(run.runDir()).mkdir(name));
    // The path is given without a trailing separator and contains a space and non-ASCII
    // characters; the checks show that one separator is added and dbPath is derived from the
    // result.
    setRunDirectory(run.runDir() + name);
    QVERIFY(appState().runDir.endsWith(name + QDir::separator()));
    QCOMPARE(appState().dbPath, appState().runDir + QStringLiteral("tiku.mdb"));

    auto window = run.makeWindow();
    QVERIFY(QFile::exists(appState().dbPath));
    QVERIFY(dialogs::shownMessages().isEmpty());
    QCOMPARE(appState().config.imageaddr, QStringLiteral("main.jpg"));
}

void TestMainWindow::startUpWhereNothingCanBeWritten()
{
    // A run directory that cannot take the blank database (here: one that
    // is gone) ends in the connection failure, with nothing written.
    TestRun run(false);
    setRunDirectory(run.runDir() + QStringLiteral("gone"));
    auto window = run.makeWindow();
    // No file appears at dbPath, so the failed blank write leaves nothing behind.
    QVERIFY(!QFile::exists(appState().dbPath));
    // Exactly one message is shown: the connection failure alone, with no separate report for the
    // failed write.
    QCOMPARE(dialogs::shownMessages().size(), 1);
    QCOMPARE(dialogs::shownMessages().first().text, QStringLiteral("数据库连接失败！"));
    QCOMPARE(dialogs::shownMessages().first().title, QStringLiteral("提醒"));
}

void TestMainWindow::startUpWithTheFileHeld()
{
    // Another program holds the file: one message that says so, not the
    // connection failure as well.
    TestRun run;
    // The holder opens the file with the given lock mode before the window starts, so start-up
    // finds it already held.
    DatabaseHolder holder(run.dbPath(), "EXCLUSIVE");
    QVERIFY(holder.isHolding());
    auto window = run.makeWindow();
    QCOMPARE(dialogs::shownMessages().size(), 1);
    QCOMPARE(dialogs::shownMessages().first().text, QStringLiteral("数据库被其他程序占用，请稍后再试！"));
    QCOMPARE(dialogs::shownMessages().first().title, QStringLiteral("提醒"));
    QVERIFY(db::isHeld());
    // The held state ends once the event loop has control again.
    QTRY_VERIFY(!db::isHeld());
}

void TestMainWindow::startUpRemovesLeftoversOfTheBlankWrite()
{
    TestRun run(false);
    // databaseTemplate supplies the blank database's bytes, so the planted files can be cut from
    // its start.
    const QByteArray blank = db::databaseTemplate();
    const auto write = [&run](const QString& name, const QByteArray& bytes) {
        QFile file(run.runDir() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Cut short at any point, or complete but not yet renamed: ours.
    write(QStringLiteral("tiku.mdb.a1B2c3"), blank.left(1000));
    write(QStringLiteral("tiku.mdb.ZZZZZZ"), blank);
    write(QStringLiteral("tiku.mdb.q0q0q0"), QByteArray());
    // Other content, other names: the teacher's.
    write(QStringLiteral("tiku.mdb.backup"), blank.left(1000) + "x");
    // These three carry a template prefix but have suffixes of three, five and seven characters,
    // so the name alone keeps them.
    write(QStringLiteral("tiku.mdb.bak"), blank.left(1000));
    write(QStringLiteral("tiku.mdb.a1B2c"), blank.left(1000));
    write(QStringLiteral("tiku.mdb.a1B2c34"), blank.left(1000));
    auto window = run.makeWindow();
    QVERIFY(QFile::exists(run.dbPath()));
    // Sorting by name makes the comparison independent of directory order, and tiku.mdb is the
    // file start-up wrote.
    QStringList left = QDir(run.runDir()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(left, (QStringList{"tiku.mdb", "tiku.mdb.a1B2c", "tiku.mdb.a1B2c34", "tiku.mdb.backup", "tiku.mdb.bak"}));
}

void TestMainWindow::startUpRefusesBrokenFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("shownBefore"); // messages before the connection's
    // Rows without a recognised header show only the connection failure, so their shownBefore is
    // 0.
    QTest::newRow("empty file") << QByteArray() << 0;
    // 8192 identical bytes: a non-empty file with no known header.
    QTest::newRow("random bytes") << QByteArray(8192, '\x5a') << 0;
    // An Access header: the offer to convert, then why it cannot be.
    QTest::newRow("jet header") << (QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4076, '\0'))
                                << 2;
}

void TestMainWindow::startUpRefusesBrokenFile()
{
    QFETCH(QByteArray, content);
    TestRun run(false);
    QFile file(run.dbPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content is written raw, and the file is closed before start-up so the window sees all of
    // it.
    file.write(content);
    file.close();

    auto window = run.makeWindow();
    QFETCH(int, shownBefore);
    // The connection failure is always the last message after shownBefore earlier ones: one
    // message in total for the first two rows and three for the header row.
    QCOMPARE(dialogs::shownMessages().size(), shownBefore + 1);
    const dialogs::ShownMessage shown = dialogs::shownMessages().last();
    QCOMPARE(shown.text, QStringLiteral("数据库连接失败！"));
    QCOMPARE(shown.title, QStringLiteral("提醒"));
    QCOMPARE(shown.style, int(dialogs::StyleWarning));
    // The file is byte-for-byte unchanged, so a file that cannot be opened is neither replaced by
    // the blank database nor altered.
    QCOMPARE(text::readWholeFile(run.dbPath()), content);
    // Not loaded: the background button keeps its design state.
    QVERIFY(!appState().config.useimage);
    QVERIFY(!window->drawPage()->backgroundButton()->isHidden());
}

void TestMainWindow::emptyConfigTableWarns()
{
    TestRun run;
    // The table is kept but emptied. Start-up reports this as damage, unlike the dropped table in
    // the next test, which is silent.
    QVERIFY(run.exec(QStringLiteral("delete from config")));
    auto window = run.makeWindow();
    QCOMPARE(dialogs::shownMessages().size(), 1);
    QCOMPARE(dialogs::shownMessages().first().text, QStringLiteral("系统数据库被破坏，请点击系统初始化恢复初始状态！"));
    QCOMPARE(dialogs::shownMessages().first().title, QStringLiteral("警告"));
    QCOMPARE(dialogs::shownMessages().first().style, int(dialogs::StyleWarning));
    // Nothing is loaded, so config keeps its cleared values and the background button stays
    // visible as designed.
    QVERIFY(!appState().config.useimage);
    QVERIFY(appState().config.imageaddr.isEmpty());
    QVERIFY(!window->drawPage()->backgroundButton()->isHidden());
}

void TestMainWindow::missingConfigTableLoadsAllFalse()
{
    TestRun run;
    // jishi is set first, so the all-false check proves the load overwrote it rather than finding
    // it already false.
    appState().config.jishi = true;
    QVERIFY(run.exec(QStringLiteral("drop table config")));
    auto window = run.makeWindow();
    QVERIFY(dialogs::shownMessages().isEmpty());
    const Config& c = appState().config;
    QVERIFY(!c.useimage && !c.jishi && !c.chuangkou && !c.chongfu);
    QVERIFY(c.imageaddr.isEmpty());
    // With useimage false, the draw page's background button is hidden and disabled and the
    // settings page's path edit is disabled.
    QVERIFY(window->drawPage()->backgroundButton()->isHidden());
    QVERIFY(!window->drawPage()->backgroundButton()->isEnabled());
    QVERIFY(!window->settingsPage()->backgroundPathEdit()->isEnabled());
}

void TestMainWindow::loadConfigDrivesBackgroundControls()
{
    TestRun run;
    auto window = run.makeWindow();
    QPushButton* background = window->drawPage()->backgroundButton();
    QVERIFY(!background->isHidden());
    QVERIFY(background->isEnabled());
    // The table changes after start-up, so only the explicit loadConfig call can bring the change
    // in. The button states before and after show that the call both re-reads the row and updates
    // the controls.
    QVERIFY(run.exec(QStringLiteral("update config set useimage=0, imageaddr='x.jpg'")));
    window->loadConfig();
    QVERIFY(background->isHidden());
    QVERIFY(!background->isEnabled());
    QCOMPARE(appState().config.imageaddr, QStringLiteral("x.jpg"));
}

void TestMainWindow::dateLabel_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    // Year, month and day appear without leading zeros, followed by the weekday. The rows at the
    // first and last second of a day show that only the date part counts.
    QTest::newRow("friday") << QDateTime(QDate(2024, 1, 5), QTime(9, 30, 1)) << QStringLiteral("2024年1月5日 星期五");
    QTest::newRow("sunday midnight") << QDateTime(QDate(2026, 12, 13), QTime(0, 0))
                                     << QStringLiteral("2026年12月13日 星期日");
    QTest::newRow("saturday late") << QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59))
                                   << QStringLiteral("2026年12月12日 星期六");
}

void TestMainWindow::dateLabel()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    TestRun run;
    // The manual clock is installed before makeWindow so that start-up reads the fixed time; the
    // label is compared with no further step.
    ManualClock clock;
    clock.setNow(now);
    Clock::install(&clock);
    auto window = run.makeWindow();
    QCOMPARE(window->dateLabel()->text(), expected);
}

void TestMainWindow::windowAsDesigned()
{
    TestRun run;
    auto window = run.makeWindow();
    // 1024 by 720 is the design size that the fit tests scale from.
    QCOMPARE(window->size(), QSize(1024, 720));
    QCOMPARE(window->windowTitle(), QStringLiteral("vurozo"));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    // child finds a descendant by object name. The stack holds six pages, and page 0 is Home,
    // where the back button is hidden.
    auto* pages = child<QStackedWidget>(window.get(), "选择夹_主控件");
    QVERIFY(pages);
    QCOMPARE(pages->count(), 6);
    // Pages sit at (1, 37), and the fit test adds this offset to page-local designs, for example 1
    // + 408 and 37 + 145 for the draw button.
    QCOMPARE(pages->geometry(), QRect(1, 37, 1020, 643));
    QCOMPARE(window->currentPage(), 0);
    QVERIFY(window->backButton()->isHidden());
    QCOMPARE(child<QLabel>(window.get(), "透明标签_标题")->text(), QStringLiteral("Tarvin抽题系统"));
    // The icon, on the title bar and for the taskbar, is carried inside the program.
    auto* icon = child<QLabel>(window.get(), "图片框1");
    QVERIFY(icon);
    QCOMPARE(icon->geometry(), QRect(9, 6, 24, 24));
    // The expected image is read from the assets directory named by an environment variable. Both
    // sides are converted to one pixel format, so QImage equality compares pixels rather than
    // formats.
    const QImage shipped = QImage(qEnvironmentVariable("TARVIN_ASSETS") + QStringLiteral("/icon.png"))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!shipped.isNull());
    QCOMPARE(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), shipped);
    QVERIFY(!window->windowIcon().isNull());
    // QVERIFY2 prints the name of any control that is missing.
    for (const char* name :
         {"超级按钮_题库管理", "超级按钮_抽题管理", "超级按钮_系统设置", "超级按钮_题库初始化", "超级按钮_系统初始化"})
        QVERIFY2(child<QPushButton>(window.get(), name), name);
}

// Each step is one of: bank, draw, settings (Home buttons), add, batch (Bank
// page buttons), back, title. Expected: the page, whether the back button is
// visible and the back target after the last step.
void TestMainWindow::navigation_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("backVisible");
    QTest::addColumn<int>("returnPage");
    QTest::newRow("start") << QStringList() << 0 << false << 0;
    QTest::newRow("title on home") << QStringList{"title"} << 0 << false << 0;
    QTest::newRow("bank") << QStringList{"bank"} << 1 << true << 0;
    QTest::newRow("draw") << QStringList{"draw"} << 2 << true << 0;
    QTest::newRow("settings") << QStringList{"settings"} << 4 << true << 0;
    // Entering the edit page from the bank page records 1 as returnPage, while pages opened from
    // Home record 0.
    QTest::newRow("bank, add") << QStringList{"bank", "add"} << 3 << true << 1;
    QTest::newRow("bank, batch") << QStringList{"bank", "batch"} << 3 << true << 1;
    // Back from the edit page lands on the bank page, so back stays visible and returnPage falls
    // to 0. A second back reaches Home and hides it.
    QTest::newRow("bank, add, back") << QStringList{"bank", "add", "back"} << 1 << true << 0;
    QTest::newRow("bank, add, back, back") << QStringList{"bank", "add", "back", "back"} << 0 << false << 0;
    QTest::newRow("settings, back") << QStringList{"settings", "back"} << 0 << false << 0;
    // goHome leaves returnPage at its previous value of 1, and the next row shows that entering
    // the bank page resets it to 0.
    QTest::newRow("edit page, title") << QStringList{"bank", "add", "title"} << 0 << false << 1;
    QTest::newRow("title, then bank") << QStringList{"bank", "add", "title", "bank"} << 1 << true << 0;
}

void TestMainWindow::navigation()
{
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    QFETCH(bool, backVisible);
    QFETCH(int, returnPage);
    TestRun run;
    auto window = run.makeWindow();
    // Steps call the pages' enter functions directly; only back goes through a real button click.
    for (const QString& step : steps) {
        if (step == QLatin1String("bank"))
            window->bankPage()->enter();
        else if (step == QLatin1String("draw"))
            window->drawPage()->enter();
        else if (step == QLatin1String("settings"))
            window->settingsPage()->enter();
        else if (step == QLatin1String("add"))
            window->editPage()->enterAdd();
        else if (step == QLatin1String("batch"))
            window->editPage()->enterBatch();
        else if (step == QLatin1String("back"))
            window->backButton()->click();
        else if (step == QLatin1String("title"))
            window->goHome();
    }
    QCOMPARE(window->currentPage(), page);
    // isHidden reports an explicit hide, so it works without the window being shown.
    QCOMPARE(!window->backButton()->isHidden(), backVisible);
    QCOMPARE(appState().returnPage, returnPage);
}

// A clicker's forward keys on the Home page, whichever button has the focus:
// no page opens and no wipe asks. The last row shows that the keys do reach
// the buttons.
void TestMainWindow::homePressesNoButtonOnClickerKeys_data()
{
    // The key is stored as an int and converted back to Qt::Key when it is pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("pressed");
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
    // Enter is the keypad key, so it carries KeypadModifier as a real keypad press would.
    QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
    QTest::newRow("F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    // This is the only row expected to press, so with five buttons the click count must reach 5.
    QTest::newRow("Ctrl+Space, the keyboard's")
        << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
}

void TestMainWindow::homePressesNoButtonOnClickerKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, pressed);
    TestRun run;
    auto window = run.makeWindow();
    // Key clicks need keyboard focus, which needs an active window, so the test waits for
    // activation before focusing buttons.
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    HomePage* home = window->homePage();
    // Two No answers are queued so that any confirmation asked by the two wipe buttons is declined
    // rather than carried out.
    dialogs::setNextAnswers({dialogs::AnswerNo, dialogs::AnswerNo});
    int clicks = 0;
    for (QPushButton* button : {home->bankButton(), home->drawButton(), home->settingsButton(), home->resetBankButton(),
                                home->initSystemButton()}) {
        // One counter collects clicks from all five buttons, so a single comparison after the loop
        // covers every button.
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        // goHome before each key puts the window back on Home in case the previous key opened a
        // page.
        window->goHome();
        button->setFocus();
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key(key), modifiers);
    }
    QCOMPARE(clicks, pressed ? 5 : 0);
    if (!pressed) {
        QCOMPARE(window->currentPage(), 0);
        QVERIFY(dialogs::shownMessages().isEmpty());
    }
}

void TestMainWindow::backClosesConnection()
{
    TestRun run;
    auto window = run.makeWindow();
    window->drawPage()->enter();
    QVERIFY(db::connection().isOpen()); // the Draw page works on it
    window->backButton()->click();
    // Going back from the Draw page to Home closes the shared connection.
    QVERIFY(!db::connection().isOpen());
}

void TestMainWindow::backReloadsNothing()
{
    TestRun run;
    auto window = run.makeWindow();
    window->bankPage()->enter();
    QCOMPARE(window->bankPage()->rowCount(), 0);
    // The row is added directly to the database, so only a reload of the bank page can show it.
    QVERIFY(run.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid) values ('语文','语文01','01')")));
    window->editPage()->enterAdd();
    window->backButton()->click();
    QCOMPARE(window->currentPage(), 1);
    QCOMPARE(window->bankPage()->rowCount(), 0); // as it was left
    // Back from the bank page returns to Home, so the following enter runs as it would from the
    // Home button.
    window->backButton()->click();
    window->bankPage()->enter();
    QCOMPARE(window->bankPage()->rowCount(), 1); // the page button reloads
}

// A press and a move on the named control, by mouse or by finger, then the
// release (the mouse's where it was pressed, the finger's where it went:
// a finger on the title text taps it); no move is a click or a tap. Without a window manager (as here)
// the window moves itself. A board has no mouse: the finger does the same.
// Places are the design's: on the test's 800x800 screen the window is drawn
// smaller, as on a board at 175%.
void TestMainWindow::dragMovesWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("finger");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<int>("pageAfter");
    // Every moving row uses the same offset; the status bar row uses its negation, so a move up
    // and to the left is checked too.
    const QPoint drag(40, 30);
    for (const bool finger : {false, true}) {
        const auto row = [finger](const char* name) {
            // The prefix keeps the mouse and finger rows' names distinct, since every control
            // appears once for each input kind.
            return &QTest::newRow(qPrintable(QLatin1String(finger ? "finger: " : "mouse: ") + QLatin1String(name)));
        };
        *row("title bar") << QStringLiteral("图片框_标题栏") << QPoint(500, 18) << drag << finger << true << 4;
        *row("status bar") << QStringLiteral("图片框_状态栏") << QPoint(500, 17) << -drag << finger << true << 4;
        *row("frame") << QStringLiteral("外形框1") << QPoint(0, 300) << drag << finger << true << 4;
        *row("title text goes home") << QStringLiteral("透明标签_标题") << QPoint(20, 10) << (finger ? QPoint() : drag)
                                     << finger << false << 0;
        *row("status text") << QStringLiteral("透明标签8") << QPoint(20, 8) << drag << finger << false << 4;
        *row("page area") << QStringLiteral("系统设置") << QPoint(500, 600) << drag << finger << false << 4;
        *row("tap on back") << QStringLiteral("超级按钮_返回") << QPoint(50, 20) << QPoint() << finger << false << 0;
    }
}

void TestMainWindow::dragMovesWindow()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    QFETCH(QPoint, delta);
    QFETCH(bool, finger);
    QFETCH(bool, moves);
    QFETCH(int, pageAfter);
    TestRun run;
    auto window = run.makeWindow();
    // The window gets a known position before it is shown, and the final check measures against
    // pos() read after showing.
    window->move(100, 80);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The 800x800 screen forces a scale below 1, so the rows' design places must be converted
    // before use.
    QVERIFY(window->scale() < 1);
    window->settingsPage()->enter();
    auto* target = window->findChild<QWidget*>(name);
    QVERIFY(target);
    // A 1x1 rectangle is scaled instead of the bare point so it maps the same way control
    // geometries do. Only `at` is scaled; the delta stays in screen pixels.
    at = designscale::scaled(QRect(at, QSize(1, 1)), window->scale()).topLeft();
    QVERIFY(target->rect().contains(at));
    // The point must land on the target itself, not on a child, so the events reach the named
    // control.
    QCOMPARE(target->childAt(at), nullptr);
    const QPoint start = window->pos();

    if (finger) {
        // Qt Test registers a touch-screen device for the synthetic touch events.
        QPointingDevice* device = QTest::createTouchDevice();
        // The lift point is fixed in global coordinates before the press, because a moving window
        // changes what a local point means.
        const QPoint lifted = target->mapToGlobal(at + delta);
        QTest::touchEvent(target, device).press(0, at, target);
        if (!delta.isNull())
            QTest::touchEvent(target, device).move(0, at + delta, target);
        // The finger lifts where it last was, wherever the window went.
        QTest::touchEvent(target, device).release(0, target->mapFromGlobal(lifted), target);
    } else {
        leftDrag(target, at, delta);
    }

    // A moving row shifts the window by exactly the unscaled delta, for example (100, 80) plus
    // (40, 30) becomes (140, 110) relative to the start.
    QCOMPARE(window->pos(), moves ? start + delta : start);
    QCOMPARE(window->currentPage(), pageAfter);
}

void TestMainWindow::minimizeLinkAndEsc()
{
    TestRun run;
    auto window = run.makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->settingsPage()->enter();

    // Escape on the settings page neither closes the window nor returns it to Home.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(window->isVisible());
    QCOMPARE(window->currentPage(), 4);

    auto* minimize = child<QLabel>(window.get(), "超级链接框_最小化");
    QVERIFY(minimize);
    QTest::mouseClick(minimize, Qt::LeftButton);
    // QTRY_VERIFY polls, because minimizing finishes through the window system after the click
    // returns.
    QTRY_VERIFY(window->isMinimized());
    QCOMPARE(window->currentPage(), 4);
}

// Free areas of classroom screens in logical pixels, task bar taken off.
void TestMainWindow::fitsSmallerArea_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<double>("factor");
    // The factor is the smaller of width/1024 and height/720, capped at 1. For 1280x680, 1.25 and
    // about 0.944 give 0.944, so the height decides.
    QTest::newRow("1920x1080 at 150%") << QRect(0, 0, 1280, 680) << 680.0 / 720;
    QTest::newRow("1920x1080 at 175%") << QRect(0, 0, 1097, 590) << 590.0 / 720;
    QTest::newRow("1920x1080 at 200%") << QRect(0, 0, 960, 520) << 520.0 / 720;
    QTest::newRow("1366x768 at 125%") << QRect(0, 0, 1093, 580) << 580.0 / 720;
    // Here 740/1024 is about 0.723 and 800/720 is over 1, so the width decides.
    QTest::newRow("narrow, task bar at the side") << QRect(60, 0, 740, 800) << 740.0 / 1024;
    QTest::newRow("task bar on top") << QRect(0, 40, 1280, 640) << 640.0 / 720;
    // Both 1366/1024 and 728/720 exceed 1, so the cap keeps the design size.
    QTest::newRow("large enough: as designed") << QRect(0, 0, 1366, 728) << 1.0;
}

void TestMainWindow::fitsSmallerArea()
{
    QFETCH(QRect, available);
    QFETCH(double, factor);
    TestRun run;
    // The window is built directly rather than through makeWindow, and startUp is called by hand
    // before showing.
    auto window = std::make_unique<MainWindow>();
    window->startUp();
    window->move(300, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->fitTo(available);

    QVERIFY(qFuzzyCompare(window->scale(), factor));
    QCOMPARE(window->size(), designscale::scaled(QSize(1024, 720), factor));
    // contains needs the whole geometry inside the area, so the fit also places the window within
    // it, including the row whose area starts at y 40.
    QVERIFY(available.contains(window->geometry()));
    // Every control in its designed place at the factor, texts with it.
    const auto placeIn = [&](const char* name) {
        auto* w = child<QWidget>(window.get(), name);
        return w ? QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()) : QRect();
    };
    // A tolerance of one pixel on each edge absorbs rounding of scaled rectangles.
    const auto near = [](const QRect& a, const QRect& b) {
        return qAbs(a.left() - b.left()) <= 1 && qAbs(a.top() - b.top()) <= 1 && qAbs(a.right() - b.right()) <= 1 &&
               qAbs(a.bottom() - b.bottom()) <= 1;
    };
    const QRect drawButton = placeIn("超级按钮_抽题管理");
    // Page-local design places get the page area's (1, 37) offset before scaling.
    QVERIFY(near(drawButton, designscale::scaled(QRect(1 + 408, 37 + 145, 200, 80), factor)));
    QVERIFY(near(placeIn("超级链接框_关闭"), designscale::scaled(QRect(990, 10, 24, 16), factor)));
    QVERIFY(near(placeIn("图片框_状态栏"), designscale::scaled(QRect(1, 684, 1021, 35), factor)));
    // The pixel size is truncated: at 680/720, 13 times 0.944 is 12.28, which gives 12. The 1e-6
    // keeps a product just below a whole number from losing a pixel.
    QCOMPARE(child<QLabel>(window.get(), "透明标签_标题")->font().pixelSize(), int(13 * factor + 1e-6));

    // Pages built after the fit are drawn as small; a click lands on the
    // button drawn under it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, drawButton.center());
    QCOMPARE(window->currentPage(), int(DrawPageIndex));
    QVERIFY(near(placeIn("超级按钮_开始抽题"), designscale::scaled(QRect(1 + 205, 37 + 480, 200, 80), factor)));
    // This font is checked in points and scaled without rounding, unlike the title's pixel size.
    QVERIFY(qFuzzyCompare(child<QLabel>(window.get(), "透明标签_题号")->font().pointSizeF(), 72 * factor));
}

// Fitted small, then on a screen large enough again: every control and text
// exactly as designed, as in a window that was never made smaller.
void TestMainWindow::fitsBackToDesign()
{
    TestRun run;
    auto window = run.makeWindow();
    struct Look {
        QRect place;
        QFont font;
    };
    // Designs are recorded for every child before any fit, and the same widget list is reused
    // afterwards, so the indexes line up.
    QList<Look> designed;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (const QWidget* w : widgets)
        designed.append({w->geometry(), w->font()});
    // The fits alternate between small and large areas and end on one large enough for factor 1,
    // so the checks show that repeated scaling leaves no drift.
    window->fitTo(QRect(0, 0, 1097, 590));
    window->fitTo(QRect(0, 0, 1366, 728));
    window->fitTo(QRect(0, 0, 960, 520));
    window->fitTo(QRect(0, 0, 1920, 1040));
    QCOMPARE(window->size(), QSize(1024, 720));
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        // Parts Qt places itself (a list's scroll bars) follow their owner.
        const QString name = widgets[i]->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        // QVERIFY2 names the control whose place or font differs.
        QVERIFY2(widgets[i]->geometry() == designed[i].place, qPrintable(widgets[i]->objectName()));
        QVERIFY2(widgets[i]->font() == designed[i].font, qPrintable(widgets[i]->objectName()));
    }
}

// QTEST_MAIN supplies main, creating the QApplication the widget tests need, and then runs the
// slots.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
