// The Home page's upkeep actions: bank reset and system initialization, the
// copy of the bank kept before either, and the confirmations' default No.
#include "TestSupport.h"

#include "bank/BankBackup.h"
#include "bank/BankMaintenance.h"
#include "base/AppState.h"
#include "base/TextConventions.h"
#include "db/Database.h"
#include "draw/DrawPage.h"
#include "draw/DrawRecord.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace {
const QString kResetQuestion = QStringLiteral("确定将题库所有题目初始化为未使用状态嘛？");
const QString kInitQuestion = QStringLiteral("确定初始化系统吗？之前设置的题库分类和题目将消失并且无法恢复！");
const QString kBackedUpTo = QStringLiteral("\n原题库已备份到：");
// The name of the copy made at ManualClock's start.
const QString kFirstCopy = QStringLiteral("tiku-20240305-140709.mdb");

// Adds one subject and three questions whose availability and time differ: a set time with keyong
// 1, a NULL time with keyong 0, and an empty time with keyong 1. A reset must bring all three to
// the same state.
void fillBank(TestRun& run)
{
    QVERIFY(run.exec(QStringLiteral("insert into kemu (name) values ('语文')")));
    QVERIFY(run.exec(QStringLiteral("insert into tiku (kemu, tihao, tihaoid, lujing, keyong, usetime) values "
                                    "('语文', '语文01', '01', 'a.jpg', 1, '2024年3月5日14时7分9秒'),"
                                    "('语文', '语文02', '02', 'b.jpg', 0, NULL),"
                                    "('语文', '语文03', '03', 'c.jpg', 1, '')")));
}

QList<QStringList> bankState(TestRun& run)
{
    // Reads only the two columns a reset changes. Ordering by ID lets a before and an after list
    // be compared row by row.
    return run.rows(QStringLiteral("select keyong, usetime from tiku order by ID"));
}

// Every row of the tables of a database file, as text; empty when it does
// not open as a database.
QList<QStringList> contents(const QString& path)
{
    // Stays empty when the file cannot be opened, so a missing file and an unreadable one compare
    // equal.
    QList<QStringList> result;
    sqlite3* db = nullptr;
    // Opening read-only lets the function inspect a copy or the bank without changing the file it
    // checks.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The integrity check comes first, so a whole file's list starts with the row "ok". With
        // fillBank's data the list is 1 integrity row + 1 subject + 3 questions + 1 config row.
        for (const char* sql : {"pragma integrity_check", "select * from kemu order by ID",
                                "select * from tiku order by ID", "select * from config"}) {
            sqlite3_stmt* statement = nullptr;
            // A file without one of these tables gets a "cannot read" row instead of nothing. Two
            // files with different tables therefore still give different lists.
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
                result.append({QStringLiteral("cannot read"), QString::fromUtf8(sql)});
                continue;
            }
            // Every column is turned to text, so lists compare without regard to column types.
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
                result.append(row);
            }
            sqlite3_finalize(statement);
        }
    }
    // Called even when the open failed, as SQLite may hand back a handle then; closing a null
    // handle does nothing.
    sqlite3_close(db);
    return result;
}

QStringList backupFiles(const TestRun& run)
{
    // Lists files only, hidden ones included, sorted by name. The tests compare it with lists they
    // sort the same way; a folder that does not exist gives an empty list.
    return QDir(bank::backupFolder(run.runDir())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString backupPath(const TestRun& run, const QString& name)
{
    // Builds the path of a name inside the backup folder, whether or not that file exists.
    return QDir(bank::backupFolder(run.runDir())).filePath(name);
}

// A small database of another program, or one marked as the program's own
// copy, with the given application id.
bool writeDatabase(const QString& path, std::int32_t applicationId)
{
    sqlite3* db = nullptr;
    const QByteArray sql = "create table t (x); pragma application_id = " + QByteArray::number(applicationId);
    const bool written = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                         sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on both paths; the result only says whether the open and both statements succeeded.
    sqlite3_close(db);
    return written;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte of the buffer was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Clicks the button of an action: "reset" or "init".
void clickAction(MainWindow& window, const QString& action)
{
    // Any action other than "reset" clicks the initialization button.
    HomePage* home = window.homePage();
    (action == QLatin1String("reset") ? home->resetBankButton() : home->initSystemButton())->click();
}

dialogs::ShownMessage questionOf(const QString& action)
{
    // Both confirmations use the style whose default button is No; only their text and title
    // differ.
    return action == QLatin1String("reset")
               ? dialogs::ShownMessage{kResetQuestion, QStringLiteral("提醒"), dialogs::StyleYesNoDefaultNo}
               : dialogs::ShownMessage{kInitQuestion, QStringLiteral("警告"), dialogs::StyleYesNoDefaultNo};
}

void compareMessages(const QList<dialogs::ShownMessage>& expected)
{
    // The count is compared first, so a missing or extra message fails before the loop indexes
    // past either list.
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), expected.size());
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown[i].text, expected[i].text);
        QCOMPARE(shown[i].title, expected[i].title);
        QCOMPARE(shown[i].style, expected[i].style);
    }
}
} // namespace

// Each _data slot supplies the rows for the test slot of the same name.
class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void confirmationsDefaultToNo_data();
    void confirmationsDefaultToNo();
    void wipeLeavesNoFocusOnItsButton_data();
    void wipeLeavesNoFocusOnItsButton();
    void backupBeforeWipe_data();
    void backupBeforeWipe();
    void backupFailureWipesNothing_data();
    void backupFailureWipesNothing();
    void backupOfUnreadableBankIsItsBytes();
    void backupsKeepTheLastTen();
    void pruneTakesOnlyItsOwnCopies();
    void pruneNeverFollowsALinkOut_data();
    void pruneNeverFollowsALinkOut();
    void resetBank_data();
    void resetBank();
    void resetBankFailureChangesNothing_data();
    void resetBankFailureChangesNothing();
    void initializeSystemAnsweredNo();
    void initializeSystem();
    void initializeSystemWithoutFile();
    void initializeSystemCannotReplace();
    void recordOfDrawsOutlivesBothWipes();
};

void TestMaintenance::resetBank_data()
{
    // The empty bank row checks that a reset with no questions still reports success.
    QTest::addColumn<bool>("filled");
    QTest::addColumn<dialogs::Answer>("answer");
    QTest::newRow("answered No") << true << dialogs::AnswerNo;
    QTest::newRow("answered Yes") << true << dialogs::AnswerYes;
    QTest::newRow("empty bank, Yes") << false << dialogs::AnswerYes;
}

void TestMaintenance::resetBank()
{
    // A fixed clock makes the copy's name, and so the success notice, equal kFirstCopy.
    ManualClock clock;
    Clock::install(&clock);
    QFETCH(bool, filled);
    QFETCH(dialogs::Answer, answer);
    TestRun run;
    auto window = run.makeWindow();
    if (filled)
        fillBank(run);
    const QList<QStringList> before = bankState(run);
    // The queued answer is what the scripted confirmation returns when the button asks.
    dialogs::setNextAnswers({answer});
    window->homePage()->resetBankButton()->click();

    const dialogs::ShownMessage question = questionOf(QStringLiteral("reset"));
    // Answered No: only the question is shown, nothing changes, and no copy is made.
    if (answer == dialogs::AnswerNo) {
        compareMessages({question});
        QCOMPARE(bankState(run), before);
        QVERIFY(backupFiles(run).isEmpty());
        return;
    }
    compareMessages(
        {question,
         {QStringLiteral("初始化成功！") + kBackedUpTo + QDir::toNativeSeparators(backupPath(run, kFirstCopy)),
          QStringLiteral("信息："), dialogs::StyleInfo}});
    // Every question available with an empty time, the never-drawn one too.
    QCOMPARE(bankState(run), QList<QStringList>(before.size(), {QStringLiteral("0"), QString()}));
    // A reset touches questions only; the subjects stay.
    QCOMPARE(run.value(QStringLiteral("select count(*) from kemu")),
             filled ? QStringLiteral("1") : QStringLiteral("0"));
    // The action leaves no connection open behind it.
    QVERIFY(!db::connection().isOpen());
}

void TestMaintenance::resetBankFailureChangesNothing_data()
{
    // Each row breaks the bank one way before a reset that is answered Yes.
    QTest::addColumn<QString>("breakage");
    // The second statement fails after the first one ran.
    QTest::newRow("time cannot be cleared")
        << "create trigger refuse before update of usetime on tiku begin select raise(abort, 'refused'); end";
    // The first statement fails.
    QTest::newRow("availability cannot be set")
        << "create trigger refuse before update of keyong on tiku begin select raise(abort, 'refused'); end";
    // An empty breakage means the file is moved away instead.
    QTest::newRow("database gone") << "";
}

void TestMaintenance::resetBankFailureChangesNothing()
{
    QFETCH(QString, breakage);
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    const QList<QStringList> before = bankState(run);
    // Renaming rather than deleting keeps the bank, so it can be put back and compared with its
    // state before.
    if (breakage.isEmpty())
        QVERIFY(QFile::rename(run.dbPath(), run.dbPath() + QStringLiteral(".away")));
    else
        QVERIFY(run.exec(breakage));
    dialogs::setNextAnswers({dialogs::AnswerYes});
    // Calls the reset directly, without the button; the queued Yes passes the question.
    bank::resetBank();
    // Two messages: the question, then the failure notice.
    QCOMPARE(dialogs::shownMessages().size(), 2);
    QCOMPARE(dialogs::shownMessages().at(1).text, QStringLiteral("初始化失败！"));
    if (breakage.isEmpty()) {
        QVERIFY(!QFile::exists(run.dbPath())); // not created by the attempt
        QVERIFY(QFile::rename(run.dbPath() + QStringLiteral(".away"), run.dbPath()));
    }
    // The first row's first update ran before the trigger stopped the second. An unchanged bank
    // shows that the reset's statements succeed or fail together.
    QCOMPARE(bankState(run), before);
    QVERIFY(!db::connection().isOpen());
}

void TestMaintenance::initializeSystemAnsweredNo()
{
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    // Compared as raw bytes, so any write to the file would show.
    const QByteArray before = text::readWholeFile(run.dbPath());
    dialogs::setNextAnswers({dialogs::AnswerNo});
    window->homePage()->initSystemButton()->click();
    compareMessages({questionOf(QStringLiteral("init"))});
    QCOMPARE(text::readWholeFile(run.dbPath()), before);
    QVERIFY(backupFiles(run).isEmpty());
}

// Initialization replaces the whole file with the template while a connection and a recordset are
// open on it.
void TestMaintenance::initializeSystem()
{
    ManualClock clock;
    Clock::install(&clock);
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    // Config is changed and loaded so that memory holds values the template would not give.
    QVERIFY(run.exec(QStringLiteral("update config set useimage=0, imageaddr='x.jpg', chongfu=1")));
    window->loadConfig();
    // A page switch leaves the connection open, with a recordset on it.
    window->drawPage()->enter();
    // A recordset on tiku keeps the file in use; initialization has to close it before replacing
    // the file.
    db::openSession();
    QVERIFY(db::recordset().open(QStringLiteral("tiku"), db::DbRecordset::Table));

    dialogs::setNextAnswers({dialogs::AnswerYes});
    window->homePage()->initSystemButton()->click();
    compareMessages(
        {questionOf(QStringLiteral("init")),
         {QStringLiteral("系统初始化成功！") + kBackedUpTo + QDir::toNativeSeparators(backupPath(run, kFirstCopy)),
          QStringLiteral("信息："), dialogs::StyleInfo}});
    QVERIFY(!db::recordset().isOpen());
    QVERIFY(!db::connection().isOpen());
    // The bank becomes the template byte for byte.
    QCOMPARE(text::readWholeFile(run.dbPath()), db::databaseTemplate());
    // Nothing left beside it.
    QCOMPARE(QDir(run.runDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tiku.mdb")});
    // Config in memory waits for the next load.
    QVERIFY(appState().config.chongfu);
    QCOMPARE(appState().config.imageaddr, QStringLiteral("x.jpg"));
    // The new database works.
    QVERIFY(db::openSession());
    QVERIFY(db::recordset().open(QStringLiteral("config"), db::DbRecordset::Table));
    QCOMPARE(db::recordset().recordCount(), 1);
    // Closed so the next test does not start with this test's connection.
    db::closeAll();
}

void TestMaintenance::initializeSystemWithoutFile()
{
    TestRun run;
    auto window = run.makeWindow();
    // With no bank file, initialization must fail without creating one and without making a copy.
    QVERIFY(QFile::remove(run.dbPath()));
    dialogs::setNextAnswers({dialogs::AnswerYes});
    bank::initializeSystem();
    QCOMPARE(dialogs::shownMessages().size(), 2);
    QCOMPARE(dialogs::shownMessages().at(1).text, QStringLiteral("系统初始化失败！"));
    // The data folder stays empty: the failure leaves no file behind.
    QVERIFY(QDir(run.runDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(backupFiles(run).isEmpty());
}

void TestMaintenance::initializeSystemCannotReplace()
{
    ManualClock clock;
    Clock::install(&clock);
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    const QByteArray before = text::readWholeFile(run.dbPath());
    // Skipped rather than failed where the file cannot be made immutable.
    if (!setImmutable(run.dbPath(), true))
        QSKIP("the file system or the rights do not allow an immutable file");
    dialogs::setNextAnswers({dialogs::AnswerYes});
    bank::initializeSystem();
    // Cleared before the checks, so a failing check still leaves a file the temporary folder can
    // remove.
    setImmutable(run.dbPath(), false);

    QCOMPARE(dialogs::shownMessages().size(), 2);
    QCOMPARE(dialogs::shownMessages().at(1).text, QStringLiteral("系统初始化失败！"));
    QCOMPARE(text::readWholeFile(run.dbPath()), before);
    // Only the bank is in the data folder; a failed replacement leaves no file beside it.
    QCOMPARE(QDir(run.runDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tiku.mdb")});
    // The copy made first stays: harmless, and the notice said nothing was done.
    QCOMPARE(contents(backupPath(run, kFirstCopy)), contents(run.dbPath()));
}

// The real box, answered with the keys a clicker or a keyboard sends, and
// with its close box. The first row shows that the keys do reach the box.
void TestMaintenance::confirmationsDefaultToNo_data()
{
    // Style and key are ints so the data columns need no registered enum types.
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("key"); // 0: the close box
    QTest::addColumn<dialogs::Answer>("answer");
    // Plain Yes/No box with Return answers Yes, showing the key reached the box.
    QTest::newRow("Yes/No box, Return") << int(dialogs::StyleYesNo) << int(Qt::Key_Return) << dialogs::AnswerYes;
    for (const auto& [name, key] : {std::pair{"Return", Qt::Key_Return}, std::pair{"Enter", Qt::Key_Enter},
                                    std::pair{"Space", Qt::Key_Space}, std::pair{"Esc", Qt::Key_Escape}})
        QTest::newRow(name) << int(dialogs::StyleYesNoDefaultNo) << int(key) << dialogs::AnswerNo;
    // Closing the box without a key also counts as No.
    QTest::newRow("close box") << int(dialogs::StyleYesNoDefaultNo) << 0 << dialogs::AnswerNo;
}

void TestMaintenance::confirmationsDefaultToNo()
{
    QFETCH(int, style);
    QFETCH(int, key);
    QFETCH(dialogs::Answer, answer);
    // Unscripted, dialogs::message opens a real QMessageBox.
    dialogs::setScripted(false);
    // Answers the box once it is open; polls, as exec() only returns then.
    QTimer poll;
    bool answered = false;
    QString focused;
    // The timer fires inside the box's own loop; the flag makes it act once, and only on a visible
    // box.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || answered || !box->isVisible())
            return;
        answered = true;
        // The key goes to the focused widget, or to the box if nothing has focus.
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        // The focused button's text shows which button is the default.
        if (auto* button = qobject_cast<QPushButton*>(target))
            focused = button->text();
        if (key == 0)
            box->close();
        else
            QTest::keyClick(target, Qt::Key(key));
    });
    // Started before the blocking call, so it is already running when the box opens.
    poll.start(10);
    // Blocks until the poll answers or closes the box.
    const dialogs::Answer given = dialogs::message(kInitQuestion, QStringLiteral("警告"), style);
    // Put back before the checks, so a failing check does not leave later tests with real boxes.
    dialogs::setScripted(true);
    // Without this, an answer could come from somewhere other than the poll.
    QVERIFY(answered);
    QCOMPARE(given, answer);
    // Space presses the button that has the focus: the default one.
    QCOMPARE(focused, answer == dialogs::AnswerYes ? QStringLiteral("是") : QStringLiteral("否"));
}

void TestMaintenance::wipeLeavesNoFocusOnItsButton_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<dialogs::Answer>("answer");
    QTest::newRow("bank reset declined") << "reset" << dialogs::AnswerNo;
    QTest::newRow("bank reset done") << "reset" << dialogs::AnswerYes;
    QTest::newRow("system initialization declined") << "init" << dialogs::AnswerNo;
    QTest::newRow("system initialization done") << "init" << dialogs::AnswerYes;
}

void TestMaintenance::wipeLeavesNoFocusOnItsButton()
{
    QFETCH(QString, action);
    QFETCH(dialogs::Answer, answer);
    TestRun run;
    auto window = run.makeWindow();
    // Shown and active, so focus moves as it would for a user.
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    HomePage* home = window->homePage();
    QPushButton* button = action == QLatin1String("reset") ? home->resetBankButton() : home->initSystemButton();
    dialogs::setNextAnswers({answer});
    // A mouse click, unlike click(), gives the button focus first, as a real click does.
    QTest::mouseClick(button, Qt::LeftButton);
    // Yes adds the success notice to the question.
    QCOMPARE(dialogs::shownMessages().size(), answer == dialogs::AnswerYes ? 2 : 1);
    // After either answer the focus is on the page, not on the button.
    QCOMPARE(QApplication::focusWidget(), home);

    // What a clicker sends next reaches no button.
    dialogs::clearShownMessages();
    // Space and Return press a focused button. If focus had stayed on the button, these keys would
    // start the action again and show messages.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Space, Qt::Key_Return, Qt::Key_Return})
        QTest::keyClick(QApplication::focusWidget(), key);
    QVERIFY(dialogs::shownMessages().isEmpty());
    // No key switched pages either.
    QCOMPARE(window->currentPage(), 0);
}

void TestMaintenance::backupBeforeWipe_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("bank reset") << "reset";
    QTest::newRow("system initialization") << "init";
}

// The copy holds the bank as it was, opens whole, and is named in the notice.
void TestMaintenance::backupBeforeWipe()
{
    QFETCH(QString, action);
    ManualClock clock;
    Clock::install(&clock);
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    const QList<QStringList> before = contents(run.dbPath());
    QCOMPARE(before.first(), QStringList{QStringLiteral("ok")});
    // 1 integrity row, 1 subject, 3 questions and 1 config row.
    QCOMPARE(before.size(), 1 + 1 + 3 + 1);
    // The program's own connection is open, with a recordset on it.
    db::openSession();
    QVERIFY(db::recordset().open(QStringLiteral("tiku"), db::DbRecordset::Table));

    dialogs::setNextAnswers({dialogs::AnswerYes});
    clickAction(*window, action);
    // Exactly one copy, named from the fixed clock.
    QCOMPARE(backupFiles(run), QStringList{kFirstCopy});
    QCOMPARE(contents(backupPath(run, kFirstCopy)), before);
    // The bank itself did change.
    QVERIFY(contents(run.dbPath()) != before);
    // The copy carries the mark of the program's backups; the bank does not.
    QCOMPARE(db::applicationIdOf(backupPath(run, kFirstCopy)), std::optional(db::kBackupApplicationId));
    // The application id of the wiped bank is 0.
    QCOMPARE(db::applicationIdOf(run.dbPath()), std::optional(0));
    QCOMPARE(dialogs::shownMessages().size(), 2);
    QVERIFY(dialogs::shownMessages().at(1).text.endsWith(kBackedUpTo +
                                                         QDir::toNativeSeparators(backupPath(run, kFirstCopy))));

    // A second wipe in the same second keeps the first copy as it was.
    QVERIFY(run.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    // The second copy must hold this state, with the added subject.
    const QList<QStringList> second = contents(run.dbPath());
    dialogs::setNextAnswers({dialogs::AnswerYes});
    clickAction(*window, action);
    // Same second as the first copy, so the name takes the suffix _2 instead of overwriting.
    const QString secondCopy = QStringLiteral("tiku-20240305-140709_2.mdb");
    QCOMPARE(backupFiles(run), (QStringList{kFirstCopy, secondCopy}));
    QCOMPARE(contents(backupPath(run, kFirstCopy)), before);
    QCOMPARE(contents(backupPath(run, secondCopy)), second);
}

void TestMaintenance::backupFailureWipesNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("breakage");
    // Two actions times four breakages give eight rows, named like "reset, backup folder is a
    // file".
    for (const char* action : {"reset", "init"}) {
        for (const char* breakage : {"backup folder is a file", "backup folder is immutable",
                                     "data folder is immutable", "held by another program"})
            QTest::addRow("%s, %s", action, breakage) << QString::fromLatin1(action) << QString::fromLatin1(breakage);
    }
}

void TestMaintenance::backupFailureWipesNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, breakage);
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    const QByteArray before = text::readWholeFile(run.dbPath());
    const QString folder = bank::backupFolder(run.runDir());
    // The default cause names the backup folder; two breakages change it below.
    QString cause = QStringLiteral("无法写入：") + QDir::toNativeSeparators(folder);
    std::unique_ptr<DatabaseHolder> holder;
    QString immutable;
    if (breakage == QLatin1String("backup folder is a file")) {
        // A plain file at the folder's path keeps the folder from being made.
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (breakage == QLatin1String("held by another program")) {
        // An exclusive lock from another connection keeps the bank from being read for the copy.
        holder = std::make_unique<DatabaseHolder>(run.dbPath(), "EXCLUSIVE");
        QVERIFY(holder->isHolding());
        cause = QStringLiteral("数据库被其他程序占用，请稍后再试！");
    } else {
        const bool inside = breakage == QLatin1String("backup folder is immutable");
        if (inside) {
            // The folder exists but refuses new files, so the cause names the copy's path instead
            // of the folder.
            QVERIFY(QDir().mkpath(folder));
            cause = QStringLiteral("无法写入：") + QDir::toNativeSeparators(backupPath(run, kFirstCopy));
        }
        immutable = inside ? folder : run.runDir();
        // Skipped rather than failed where the folder cannot be made immutable.
        if (!setImmutable(immutable, true))
            QSKIP("the file system or the rights do not allow an immutable folder (nor does Wine, which ignores folder "
                  "access rules)");
    }
    // The clock fixes the copy name that appears in the cause.
    ManualClock clock;
    Clock::install(&clock);

    dialogs::setNextAnswers({dialogs::AnswerYes});
    clickAction(*window, action);
    // Released before the checks, so a failing check still leaves folders the temporary directory
    // can remove.
    if (!immutable.isEmpty())
        setImmutable(immutable, false);
    // The lock is dropped before the bank's bytes are read.
    holder.reset();

    // After the question comes a warning: the fixed prefix, a line break, then the cause.
    compareMessages(
        {questionOf(action),
         {QStringLiteral("无法备份题库，没有做任何更改！\n") + cause, QStringLiteral("提醒"), dialogs::StyleWarning}});
    // Whatever the action, the bank is unchanged byte for byte.
    QCOMPARE(text::readWholeFile(run.dbPath()), before);
    // Only the bank stays, plus the file that stands in the folder's place in that one row.
    QCOMPARE(QDir(run.runDir()).entryList(QDir::Files | QDir::Hidden),
             (breakage == QLatin1String("backup folder is a file")
                  ? QStringList{QStringLiteral("tiku.mdb"), QStringLiteral("备份")}
                  : QStringList{QStringLiteral("tiku.mdb")}));
    // The folder may not exist, or may be a file; it is checked only when it is a directory.
    if (QFileInfo(folder).isDir())
        QVERIFY(backupFiles(run).isEmpty());
    QVERIFY(!db::connection().isOpen());
}

// A bank the engine cannot read (damaged, or in the Access format and not
// converted) is what 系统初始化 is there to recover from; its copy is its bytes.
void TestMaintenance::backupOfUnreadableBankIsItsBytes()
{
    TestRun run;
    auto window = run.makeWindow();
    // A file the engine cannot open as a database.
    const QByteArray foreign = QByteArray("Standard Jet DB") + QByteArray(3000, 'x');
    QFile file(run.dbPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(foreign), foreign.size());
    file.close();

    dialogs::setNextAnswers({dialogs::AnswerYes});
    clickAction(*window, QStringLiteral("init"));
    // No clock is installed, so the name is not fixed; only the count is checked.
    QCOMPARE(backupFiles(run).size(), 1);
    // The copy equals the original byte for byte.
    QCOMPARE(text::readWholeFile(backupPath(run, backupFiles(run).first())), foreign);
    QCOMPARE(text::readWholeFile(run.dbPath()), db::databaseTemplate());
    QVERIFY(dialogs::shownMessages().at(1).text.startsWith(QStringLiteral("系统初始化成功！") + kBackedUpTo));
}

// Each copy holds one question more than the one before, so a copy that
// overwrote another would show. Only the copies' names are removed; the
// user's file and a part of a copy cut short (no mark: nothing says whose)
// stay.
void TestMaintenance::backupsKeepTheLastTen()
{
    // The run makes twelve copies with ten kept; two files that are not copies share the folder.
    ManualClock clock;
    Clock::install(&clock);
    TestRun run;
    QVERIFY(QDir().mkpath(bank::backupFolder(run.runDir())));
    QFile own(backupPath(run, QStringLiteral("tiku-我的.mdb")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();
    QFile cutShort(backupPath(run, QStringLiteral("tiku-20240101-080000.mdb.part")));
    QVERIFY(cutShort.open(QIODevice::WriteOnly));
    cutShort.close();

    QStringList made;
    // Each pass adds one question, then copies the bank.
    for (int i = 1; i <= 12; ++i) {
        // Zero-padded to two digits: 语文01 … 语文12.
        QVERIFY(run.exec(QStringLiteral("insert into tiku (kemu, tihao, tihaoid) values ('语文', '语文%1', '%1')")
                             .arg(i, 2, 10, QLatin1Char('0'))));
        const bank::BankBackup backup = bank::backUpBank(run.dbPath(), run.runDir());
        QCOMPARE(backup.result, bank::BankBackup::Made);
        made << QFileInfo(backup.path).fileName();
        // Two a second, then eleven in one second: _2 … _10 sort by number.
        clock.advance(i < 3 ? 500 : 0);
    }
    QCOMPARE(made.mid(0, 4), (QStringList{kFirstCopy, "tiku-20240305-140709_2.mdb", "tiku-20240305-140710.mdb",
                                          "tiku-20240305-140710_2.mdb"}));
    QCOMPARE(made.last(), QStringLiteral("tiku-20240305-140710_10.mdb"));
    // The two oldest copies are pruned, leaving the last ten, with the two other files still
    // there.
    QStringList expected = made.mid(2);
    expected << QStringLiteral("tiku-我的.mdb") << QStringLiteral("tiku-20240101-080000.mdb.part");
    expected.sort();
    QCOMPARE(backupFiles(run), expected);
    // Copy i holds 1 integrity row, i questions and 1 config row; for i = 3 that is 5 rows.
    for (int i = 3; i <= 12; ++i)
        QCOMPARE(contents(backupPath(run, made[i - 1])).size(), 1 + i + 1);

    // A clock set back: the new copy is kept all the same, the oldest goes.
    clock.setNow(QDateTime(QDate(2023, 1, 1), QTime(8, 0)));
    const bank::BankBackup backup = bank::backUpBank(run.dbPath(), run.runDir());
    QCOMPARE(backup.result, bank::BankBackup::Made);
    QVERIFY(QFile::exists(backup.path));
    QVERIFY(!QFile::exists(backupPath(run, made[2])));
    // The ten kept copies plus the user's file and the partial one.
    QCOMPARE(backupFiles(run).size(), bank::kBackupsKept + 2);
}

// Files that only look like the program's copies, older than all of its own,
// so that any of them counted as one would be the first to go. A file is the
// program's only when it carries the mark; a link is never taken, nor what
// it leads to.
void TestMaintenance::pruneTakesOnlyItsOwnCopies()
{
    ManualClock clock;
    Clock::install(&clock);
    TestRun run;
    const QString folder = bank::backupFolder(run.runDir());
    QVERIFY(QDir().mkpath(folder));
    // A marked copy outside the folder, reachable only through a link.
    QTemporaryDir elsewhere;
    const QString linkedCopy = QDir(elsewhere.path()).filePath(QStringLiteral("tiku-20200101-000000.mdb"));
    QVERIFY(writeDatabase(linkedCopy, db::kBackupApplicationId));

    const QString ownPart = QStringLiteral("tiku-20200101-000006.mdb.part");
    // Six look-alikes in order of name: not a database, a foreign mark, no mark, and three partial
    // names.
    QVERIFY(writeBytes(backupPath(run, QStringLiteral("tiku-20200101-000001.mdb")), "no database at all"));
    QVERIFY(writeDatabase(backupPath(run, QStringLiteral("tiku-20200101-000002.mdb")), 0x12345678));
    // An unmarked bank: a copy of an earlier version, or the teacher's own.
    QVERIFY(writeDatabase(backupPath(run, QStringLiteral("tiku-20200101-000003.mdb")), 0));
    QVERIFY(writeBytes(backupPath(run, QStringLiteral("tiku-20200101-000004.mdb.part")), "another's download"));
    QVERIFY(writeDatabase(backupPath(run, QStringLiteral("tiku-20200101-000005.mdb.part")), 0));
    // A whole copy that a crash kept from its name, with its journal.
    QVERIFY(writeDatabase(backupPath(run, ownPart), db::kBackupApplicationId));
    // 512 zero bytes stand as the journal of the marked partial copy.
    QVERIFY(writeBytes(backupPath(run, ownPart + QStringLiteral("-journal")), QByteArray(512, '\0')));
    // Links may not be allowed here, so the count below depends on whether one was made.
    const bool linked = QFile::link(linkedCopy, backupPath(run, QStringLiteral("tiku-20200101-000007.mdb")));
    // Another's file under the name of the first copy's journal: that name is
    // passed over, as making the copy would remove the file.
    QVERIFY(writeBytes(backupPath(run, kFirstCopy + QStringLiteral(".part-journal")), "another's journal"));
    // The marked partial copy and its journal are left out because pruning removes them. The rest
    // are files 000001 to 000005, the journal-named file, and the link if made: 6 or 7.
    QStringList foreign = backupFiles(run);
    foreign.removeAll(ownPart);
    foreign.removeAll(ownPart + QStringLiteral("-journal"));
    QCOMPARE(foreign.size(), linked ? 7 : 6);

    QStringList made;
    // Twelve copies, one second apart, after the marked partial one.
    for (int i = 0; i < bank::kBackupsKept + 2; ++i) {
        const bank::BankBackup backup = bank::backUpBank(run.dbPath(), run.runDir());
        QCOMPARE(backup.result, bank::BankBackup::Made);
        made << QFileInfo(backup.path).fileName();
        clock.advance(1000);
    }
    // The first copy's journal name is taken by another's file, so the first copy gets _2.
    QCOMPARE(made.first(), QStringLiteral("tiku-20240305-140709_2.mdb"));
    // Left are the foreign files and the last ten copies; the two oldest copies went along with
    // the marked partial copy.
    QStringList expected = foreign + made.mid(2);
    expected.sort();
    QCOMPARE(backupFiles(run), expected);
    // The file the link leads to stays.
    QVERIFY(QFile::exists(linkedCopy));
}

void TestMaintenance::pruneNeverFollowsALinkOut_data()
{
    QTest::addColumn<bool>("leadsOut");
    QTest::newRow("备份 links out of the data folder") << true;
    QTest::newRow("备份 links within the data folder") << false;
}

// A 备份 that is a link (a symbolic link, or on Windows a junction) still
// takes the new copy; only one that stays within the data folder is pruned.
void TestMaintenance::pruneNeverFollowsALinkOut()
{
    QFETCH(bool, leadsOut);
    TestRun run;
    QTemporaryDir outside;
    // The link's target is either a temporary folder outside the data folder or 旧备份 inside it.
    const QString target = leadsOut ? outside.path() : QDir(run.runDir()).filePath(QStringLiteral("旧备份"));
    QVERIFY(QDir().mkpath(target));
    QStringList marked;
    // Ten marked copies already sit in the target.
    for (int i = 0; i < bank::kBackupsKept; ++i) {
        marked << QStringLiteral("tiku-20200101-00000%1.mdb").arg(i);
        QVERIFY(writeDatabase(QDir(target).filePath(marked.last()), db::kBackupApplicationId));
    }
    // The backup folder is made as a link to the target.
    if (!makeFolderLink(target, bank::backupFolder(run.runDir())))
        QSKIP("No folder link can be made here.");

    const bank::BankBackup backup = bank::backUpBank(run.dbPath(), run.runDir());
    QCOMPARE(backup.result, bank::BankBackup::Made);
    const QStringList there = QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QVERIFY(there.contains(QFileInfo(backup.path).fileName()));
    // Leading out, nothing is pruned, so one more than kept. Leading within, the oldest goes and
    // the count stays at ten.
    QCOMPARE(there.size(), leadsOut ? bank::kBackupsKept + 1 : bank::kBackupsKept);
    // The oldest marked copy survives only when the link leads out.
    QCOMPARE(there.contains(marked.first()), leadsOut);
}

void TestMaintenance::recordOfDrawsOutlivesBothWipes()
{
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    // One draw line for the subject is written to the record file before both wipes.
    drawrecord::Entry drawn;
    drawn.subject = QStringLiteral("语文");
    QVERIFY(drawrecord::append(drawrecord::path(), drawrecord::line(drawn)));
    const QByteArray record = text::readWholeFile(drawrecord::path());
    dialogs::setNextAnswers({dialogs::AnswerYes});
    // Both actions in turn, each answered Yes.
    window->homePage()->resetBankButton()->click();
    dialogs::setNextAnswers({dialogs::AnswerYes});
    window->homePage()->initSystemButton()->click();
    QCOMPARE(text::readWholeFile(run.dbPath()), db::databaseTemplate());
    // The record file keeps its bytes through both wipes.
    QCOMPARE(text::readWholeFile(drawrecord::path()), record);
}

// Builds a QApplication main that runs every private slot of the class.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
