// The question list on the Bank page: its columns, the count line, the
// current row and deleting a question.
#include "TestSupport.h"

#include "bank/BankPage.h"
#include "bank/EditForm.h"
#include "bank/EditPage.h"
#include "base/Navigation.h"
#include "db/Database.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"

#include <QHeaderView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
struct BankFixture {
    TestRun run;
    std::unique_ptr<MainWindow> window = run.makeWindow();

    BankPage* page() const { return window->bankPage(); }
    // Looks the table up by its object name in the whole window, so the fixture sees the same
    // widget the page shows.
    QTableView* view() const { return child<QTableView>(window.get(), "超级列表框_题目列表"); }
    QString countLine() const { return child<QLabel>(window.get(), "透明标签_题数")->text(); }
    void insert(const QString& kemu, const QString& tihao, bool used = false, const QString& usetime = QString())
    {
        const QString time =
            usetime.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + usetime + QLatin1Char('\'');
        QVERIFY(run.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing,keyong,usetime) values "
                                        "('%1','%2','%3','题库\\%2.jpg',%4,%5)")
                             .arg(db::quoted(kemu), db::quoted(tihao), tihao.right(2),
                                  used ? QStringLiteral("true") : QStringLiteral("false"), time)));
    }
    // Rows are added one at a time in the order given, so {3, 1} selects row 1 last; the
    // current-row tests rely on this to show that the order of selection does not decide the
    // current row.
    void select(const QList<int>& rows) const
    {
        view()->clearSelection();
        for (int row : rows)
            view()->selectionModel()->select(view()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};
// The shell as a page sees it, writing down what it is asked.
class RecordingNavigation : public Navigation {
public:
    // Each call on the shell is appended here as a short text, in call order, so a test can
    // compare the whole sequence at once.
    QStringList asked;
    int page = HomePageIndex;

    int currentPage() const override { return page; }
    // Keeps the index so currentPage() answers with the last page asked for, and records the
    // request as "page N".
    void setCurrentPage(int index) override
    {
        page = index;
        asked << QStringLiteral("page %1").arg(index);
    }
    void updateBackButton() override { asked << QStringLiteral("back button"); }
    void reloadQuestionList() override { asked << QStringLiteral("question list"); }
    void reloadSubjectLists() override { asked << QStringLiteral("subject lists"); }
    void loadConfig() override { asked << QStringLiteral("config"); }
};
} // namespace

class TestBankPage : public QObject {
    Q_OBJECT
private slots:
    void listAsDesigned();
    void emptyBank();
    void mixedBank();
    void currentRowIsLowestSelected_data();
    void currentRowIsLowestSelected();
    void deleteTakesUpperOfTwoSelected();
    void deleteWithoutSelectionDoesNothing();
    void deletingLastQuestionResetsCount();
    void heldDatabaseIsNoEmptyBank();
    void pagesAskTheShell();
};

void TestBankPage::heldDatabaseIsNoEmptyBank()
{
    // Three questions are inserted first, so a list that comes back empty can only come from the
    // failed read and not from an empty bank.
    BankFixture f;
    for (int i = 1; i <= 3; ++i)
        f.insert(QStringLiteral("语文"), QStringLiteral("语文0%1").arg(i));
    {
        // An exclusive hold on the same database file from a second connection; the page's reads
        // must fail while it lasts.
        DatabaseHolder holder(f.run.dbPath(), "EXCLUSIVE");
        QVERIFY(holder.isHolding());
        f.page()->enter();
        // A failed read shows its own text in the count line instead of the "共计 0 题" line an empty
        // bank shows.
        QCOMPARE(f.countLine(), QStringLiteral("题目列表读取失败！"));
        QCOMPARE(f.page()->rowCount(), 0);
        // Told once, though the list's reload is not the only read of the action.
        f.page()->reloadQuestionList();
        QCOMPARE(dialogs::shownMessages().size(), 1);
        QCOMPARE(dialogs::shownMessages().first().text, QStringLiteral("数据库被其他程序占用，请稍后再试！"));
        // The page's connection is left closed after the failure, not kept open against the held
        // file.
        QVERIFY(!db::connection().isOpen());
    }
    // Leaving the scope destroys the holder; QTRY_VERIFY polls until the hold is seen as released.
    QTRY_VERIFY(!db::isHeld());
    f.page()->reloadQuestionList();
    QCOMPARE(f.page()->rowCount(), 3);
    QCOMPARE(f.countLine(), QStringLiteral("共计 3 题，可用 3题！"));
    // A successful reload after the hold adds no message of its own.
    QCOMPARE(dialogs::shownMessages().size(), 1);
}

void TestBankPage::pagesAskTheShell()
{
    // Pages built against a stand-in shell: what they ask of it, in order.
    TestRun run;
    QVERIFY(
        run.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing) values ('语文','语文01','01','a.jpg')")));
    RecordingNavigation shell;
    BankPage bank(shell, nullptr);
    EditPage edit(shell, nullptr);
    // BankPage only emits editAsked; this connection hands its current question to the edit page.
    QObject::connect(&bank, &BankPage::editAsked, &edit, [&] { edit.startEdit(bank.currentQuestion()); });

    bank.enter();
    // Entering the page asks the shell to switch pages and then to update the back button, in that
    // order.
    QCOMPARE(shell.asked, (QStringList{"page 1", "back button"}));
    QCOMPARE(bank.rowCount(), 1);

    // Without a current row 修改题目 asks nothing; with one it opens the form.
    shell.asked.clear();
    child<QPushButton>(&bank, "超级按钮_修改题目")->click();
    QVERIFY(shell.asked.isEmpty());
    bank.questionView()->selectRow(0);
    child<QPushButton>(&bank, "超级按钮_修改题目")->click();
    QCOMPARE(shell.asked, (QStringList{"page 3", "subject lists", "back button"}));
    // The only row inserted has ID 1, so the form edits that question.
    QCOMPARE(edit.editForm()->state().editId, QStringLiteral("1"));

    // A save reloads the list through the shell.
    shell.asked.clear();
    // The recording shell only notes "subject lists" and loads nothing, so the subject combo is
    // empty until a subject is added by hand.
    edit.editSubjectCombo()->addItem(QStringLiteral("语文"));
    child<QPushButton>(&edit, "超级按钮_修改题目_修改")->click();
    QCOMPARE(dialogs::shownMessages().last().text, QStringLiteral("修改题目执行情况：真"));
    QCOMPARE(shell.asked, QStringList{"question list"});
}

void TestBankPage::listAsDesigned()
{
    BankFixture f;
    QTableView* view = f.view();
    QCOMPARE(view->geometry(), QRect(60, 59, 900, 550));
    const QStringList headers{"ID", "科    目", "题    号", "题号ID", "题目路径", "是否可用", "使用时间"};
    // Column 3 has a width of 0 but is still not hidden, as the loop below checks.
    const QList<int> widths{40, 100, 100, 0, 260, 120, 260};
    QCOMPARE(view->model()->columnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(view->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
        QCOMPARE(view->horizontalHeader()->sectionSize(c), widths[c]);
        QVERIFY(!view->isColumnHidden(c));
    }
    QVERIFY(!view->horizontalHeader()->sectionsClickable());
    QVERIFY(view->horizontalHeader()->sectionsMovable());
    QVERIFY(!view->isSortingEnabled());
    QVERIFY(view->showGrid());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The inactive highlight is the same as the active one, so selected rows stay marked when the
    // table loses focus.
    QCOMPARE(view->palette().color(QPalette::Inactive, QPalette::Highlight),
             view->palette().color(QPalette::Active, QPalette::Highlight));

    // Before enter() has read the bank, the count line is still empty.
    QCOMPARE(f.countLine(), QString());
    QCOMPARE(child<QLabel>(f.window.get(), "透明标签_题数")->geometry(), QRect(62, 614, 353, 16));
    const struct {
        const char* name;
        const char* caption;
        int x;
    } buttons[] = {{"超级按钮_添加题目", "添加题目", 64},  {"超级按钮_修改题目", "修改题目", 154},
                   {"超级按钮_全选题目", "全选题目", 248}, {"超级按钮_删除题目", "删除题目", 342},
                   {"超级按钮_批量导入", "批量导入", 432}, {"超级按钮_预览题目", "预览题目", 520}};
    for (const auto& b : buttons) {
        auto* button = child<QPushButton>(f.window.get(), b.name);
        QVERIFY2(button, b.name);
        QCOMPARE(button->text(), QString::fromUtf8(b.caption));
        QCOMPARE(button->geometry(), QRect(b.x, 16, 66, 24));
    }
    // 全选题目 is built and placed like the others but hidden once the page is entered, as is 清空题库;
    // 预览题目 stays visible.
    f.page()->enter();
    QVERIFY(child<QPushButton>(f.window.get(), "超级按钮_全选题目")->isHidden());
    auto* clearBank = child<QPushButton>(f.window.get(), "超级按钮_清空题库");
    QVERIFY(clearBank && clearBank->isHidden());
    QCOMPARE(clearBank->text(), QStringLiteral("清空题库"));
    QVERIFY(!child<QPushButton>(f.window.get(), "超级按钮_预览题目")->isHidden());
}

void TestBankPage::emptyBank()
{
    BankFixture f;
    f.page()->enter();
    QCOMPARE(f.window->currentPage(), int(BankPageIndex));
    QCOMPARE(f.page()->rowCount(), 0);
    // An empty bank that was read correctly gives zero counts, unlike the failure text in
    // heldDatabaseIsNoEmptyBank.
    QCOMPARE(f.countLine(), QStringLiteral("共计 0 题，可用 0题！"));
}

void TestBankPage::mixedBank()
{
    BankFixture f;
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"));
    // keyong true shows as "不可用" and false as "可用", so this row is the one of three left out of
    // the 可用 count: 3 in all, 2 available.
    f.insert(QStringLiteral("语文"), QStringLiteral("语文02"), true, QStringLiteral("2024年3月5日14时7分9秒"));
    // An empty but non-null usetime is stored as '' and shows as an empty cell. The apostrophes go
    // through db::quoted and come back unchanged.
    f.insert(QStringLiteral("O'B"), QStringLiteral("O'B03"), false, QString(""));
    f.page()->enter();
    QCOMPARE(f.countLine(), QStringLiteral("共计 3 题，可用 2题！"));
    QCOMPARE(f.page()->rowCount(), 3);
    const QList<QStringList> expected{
        {"1", "语文", "语文01", "01", "题库\\语文01.jpg", "可用", ""},
        {"2", "语文", "语文02", "02", "题库\\语文02.jpg", "不可用", "2024年3月5日14时7分9秒"},
        {"3", "O'B", "O'B03", "03", "题库\\O'B03.jpg", "可用", ""},
    };
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int c = 0; c < 7; ++c)
            row << f.page()->cellText(r, c);
        QCOMPARE(row, expected[r]);
    }
    QCOMPARE(f.view()->model()->index(1, 5).data().toString(), QStringLiteral("不可用"));
    // Rows outside 0..2 and a column past the seventh give an empty string, not an error.
    QCOMPARE(f.page()->cellText(-1, 2), QString());
    QCOMPARE(f.page()->cellText(3, 2), QString());
    QCOMPARE(f.page()->cellText(0, 7), QString());
    // A reload replaces the rows rather than adding to them.
    f.page()->reloadQuestionList();
    QCOMPARE(f.page()->rowCount(), 3);
}

void TestBankPage::currentRowIsLowestSelected_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::newRow("none") << QList<int>() << -1;
    QTest::newRow("one") << QList<int>{2} << 2;
    // Row 3 is selected first and row 1 last, and the current row is still 1: it is the lowest
    // selected row, not the latest.
    QTest::newRow("two, lower picked last") << QList<int>{3, 1} << 1;
    QTest::newRow("apart") << QList<int>{0, 3} << 0;
}

void TestBankPage::currentRowIsLowestSelected()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    BankFixture f;
    for (int i = 1; i <= 4; ++i)
        f.insert(QStringLiteral("语文"), QStringLiteral("语文0%1").arg(i));
    f.page()->enter();
    f.select(selected);
    QCOMPARE(f.page()->currentRow(), current);
}

void TestBankPage::deleteTakesUpperOfTwoSelected()
{
    BankFixture f;
    for (int i = 1; i <= 3; ++i)
        f.insert(QStringLiteral("语文"), QStringLiteral("语文0%1").arg(i));
    f.page()->enter();
    // Rows 2 and 1 are selected, and only row 1 (语文02) is deleted; 语文01 and 语文03 remain in the
    // table.
    f.select({2, 1});
    child<QPushButton>(f.window.get(), "超级按钮_删除题目")->click();
    QCOMPARE(f.run.rows(QStringLiteral("select tihao from tiku order by ID")),
             (QList<QStringList>{{"语文01"}, {"语文03"}}));
    QCOMPARE(f.page()->rowCount(), 2);
    QCOMPARE(f.countLine(), QStringLiteral("共计 2 题，可用 2题！"));
    // The delete shows no message and leaves the window on the bank page.
    QVERIFY(dialogs::shownMessages().isEmpty());
    QCOMPARE(f.window->currentPage(), int(BankPageIndex));
}

void TestBankPage::deleteWithoutSelectionDoesNothing()
{
    BankFixture f;
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"));
    f.page()->enter();
    // With no row selected, deleteQuestion() leaves the table's single row in place.
    f.page()->deleteQuestion();
    QCOMPARE(f.run.value(QStringLiteral("select count(*) from tiku")), QStringLiteral("1"));
}

void TestBankPage::deletingLastQuestionResetsCount()
{
    BankFixture f;
    // A used question counts toward the total but not toward the available count, which starts at
    // 0 here.
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"), true);
    f.page()->enter();
    QCOMPARE(f.countLine(), QStringLiteral("共计 1 题，可用 0题！"));
    f.select({0});
    f.page()->deleteQuestion();
    QCOMPARE(f.page()->rowCount(), 0);
    QCOMPARE(f.countLine(), QStringLiteral("共计 0 题，可用 0题！"));
}

QTEST_MAIN(TestBankPage)
#include "tst_bankpage.moc"
