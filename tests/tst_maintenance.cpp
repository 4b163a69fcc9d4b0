// The Home page's upkeep actions: bank reset and system initialization.
#include "TestSupport.h"

#include "app/AppState.h"
#include "app/Dialogs.h"
#include "app/HomePage.h"
#include "app/MainWindow.h"
#include "app/TextConventions.h"
#include "bank/BankMaintenance.h"
#include "db/Database.h"
#include "draw/DrawPage.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

namespace {
const QString kResetQuestion = QStringLiteral("确定将题库所有题目初始化为未使用状态嘛？");
const QString kInitQuestion = QStringLiteral("确定初始化系统吗？之前设置的题库分类和题目将消失并且无法恢复！");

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
    return run.rows(QStringLiteral("select keyong, usetime from tiku order by ID"));
}

void compareMessages(const QList<dialogs::ShownMessage>& expected)
{
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), expected.size());
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown[i].text, expected[i].text);
        QCOMPARE(shown[i].title, expected[i].title);
        QCOMPARE(shown[i].style, expected[i].style);
    }
}
} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void resetBank_data();
    void resetBank();
    void resetBankFailureChangesNothing_data();
    void resetBankFailureChangesNothing();
    void initializeSystemAnsweredNo();
    void initializeSystem();
    void initializeSystemWithoutFile();
    void initializeSystemCannotReplace_data();
    void initializeSystemCannotReplace();
};

void TestMaintenance::resetBank_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<dialogs::Answer>("answer");
    QTest::newRow("answered No") << true << dialogs::AnswerNo;
    QTest::newRow("answered Yes") << true << dialogs::AnswerYes;
    QTest::newRow("empty bank, Yes") << false << dialogs::AnswerYes;
}

void TestMaintenance::resetBank()
{
    QFETCH(bool, filled);
    QFETCH(dialogs::Answer, answer);
    TestRun run;
    auto window = run.makeWindow();
    if (filled)
        fillBank(run);
    const QList<QStringList> before = bankState(run);
    dialogs::setNextAnswers({answer});
    window->homePage()->resetBankButton()->click();

    const dialogs::ShownMessage question{kResetQuestion, QStringLiteral("提醒"), dialogs::StyleYesNo};
    if (answer == dialogs::AnswerNo) {
        compareMessages({question});
        QCOMPARE(bankState(run), before);
        return;
    }
    compareMessages({question, {QStringLiteral("初始化成功！"), QStringLiteral("信息："), dialogs::StyleInfo}});
    // Every question available with an empty time, the never-drawn one too.
    QCOMPARE(bankState(run), QList<QStringList>(before.size(), {QStringLiteral("0"), QString()}));
    QCOMPARE(run.value(QStringLiteral("select count(*) from kemu")),
             filled ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(!db::connection().isOpen());
}

void TestMaintenance::resetBankFailureChangesNothing_data()
{
    QTest::addColumn<QString>("breakage");
    // The second statement fails after the first one ran.
    QTest::newRow("time cannot be cleared")
        << "create trigger refuse before update of usetime on tiku begin select raise(abort, 'refused'); end";
    // The first statement fails.
    QTest::newRow("availability cannot be set")
        << "create trigger refuse before update of keyong on tiku begin select raise(abort, 'refused'); end";
    QTest::newRow("database gone") << "";
}

void TestMaintenance::resetBankFailureChangesNothing()
{
    QFETCH(QString, breakage);
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    const QList<QStringList> before = bankState(run);
    if (breakage.isEmpty())
        QVERIFY(QFile::rename(run.dbPath(), run.dbPath() + QStringLiteral(".away")));
    else
        QVERIFY(run.exec(breakage));
    bank::resetBank();
    QCOMPARE(dialogs::shownMessages().size(), 2);
    QCOMPARE(dialogs::shownMessages().at(1).text, QStringLiteral("初始化失败！"));
    if (breakage.isEmpty()) {
        QVERIFY(!QFile::exists(run.dbPath())); // not created by the attempt
        QVERIFY(QFile::rename(run.dbPath() + QStringLiteral(".away"), run.dbPath()));
    }
    QCOMPARE(bankState(run), before);
    QVERIFY(!db::connection().isOpen());
}

void TestMaintenance::initializeSystemAnsweredNo()
{
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    const QByteArray before = text::readWholeFile(run.dbPath());
    dialogs::setNextAnswers({dialogs::AnswerNo});
    window->homePage()->initSystemButton()->click();
    compareMessages({{kInitQuestion, QStringLiteral("警告"), dialogs::StyleYesNo}});
    QCOMPARE(text::readWholeFile(run.dbPath()), before);
}

void TestMaintenance::initializeSystem()
{
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    QVERIFY(run.exec(QStringLiteral("update config set useimage=0, imageaddr='x.jpg', chongfu=1")));
    window->loadConfig();
    // A page switch leaves the connection open, with a recordset on it.
    window->drawPage()->enter();
    db::openSession();
    QVERIFY(db::recordset().open(QStringLiteral("tiku"), db::DbRecordset::Table));

    dialogs::setNextAnswers({dialogs::AnswerYes});
    window->homePage()->initSystemButton()->click();
    compareMessages({{kInitQuestion, QStringLiteral("警告"), dialogs::StyleYesNo},
                     {QStringLiteral("系统初始化成功！"), QStringLiteral("信息："), dialogs::StyleInfo}});
    QVERIFY(!db::recordset().isOpen());
    QVERIFY(!db::connection().isOpen());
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
    db::closeAll();
}

void TestMaintenance::initializeSystemWithoutFile()
{
    TestRun run;
    auto window = run.makeWindow();
    QVERIFY(QFile::remove(run.dbPath()));
    bank::initializeSystem();
    QCOMPARE(dialogs::shownMessages().size(), 2);
    QCOMPARE(dialogs::shownMessages().at(1).text, QStringLiteral("系统初始化失败！"));
    QVERIFY(QDir(run.runDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestMaintenance::initializeSystemCannotReplace_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("file may not be replaced") << "immutable";
    QTest::newRow("run directory read-only") << "read-only";
}

void TestMaintenance::initializeSystemCannotReplace()
{
    QFETCH(QString, how);
    TestRun run;
    auto window = run.makeWindow();
    fillBank(run);
    const QByteArray before = text::readWholeFile(run.dbPath());
    const QFile::Permissions dirPermissions = QFile::permissions(run.runDir());

    if (how == QLatin1String("immutable")) {
        if (!setImmutable(run.dbPath(), true))
            QSKIP("the file system or the rights do not allow an immutable file");
    } else {
        if (::geteuid() == 0)
            QSKIP("a read-only directory does not stop root");
        QVERIFY(QFile::setPermissions(run.runDir(), QFile::ReadOwner | QFile::ExeOwner));
    }
    bank::initializeSystem();
    setImmutable(run.dbPath(), false);
    QFile::setPermissions(run.runDir(), dirPermissions);

    QCOMPARE(dialogs::shownMessages().size(), 2);
    QCOMPARE(dialogs::shownMessages().at(1).text, QStringLiteral("系统初始化失败！"));
    QCOMPARE(text::readWholeFile(run.dbPath()), before);
    QCOMPARE(QDir(run.runDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tiku.mdb")});
}

QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
