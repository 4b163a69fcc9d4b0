// Subjects: adding, renaming and deleting them, and the five lists that
// offer them.
#include "TestSupport.h"

#include "bank/EditPage.h"
#include "draw/DrawPage.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"
#include "subjects/SubjectLists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {
// The Edit page of a fresh window, entered as the Bank page's 添加题目 does.
struct EditFixture {
    // Declared before window, so the run is built first and destroyed last, after the window that
    // uses it.
    TestRun run;
    std::unique_ptr<MainWindow> window = run.makeWindow();

    EditFixture() { window->editPage()->enterAdd(); }
    QLineEdit* name() const { return child<QLineEdit>(window.get(), "编辑框_科目"); }
    QListWidget* list() const { return child<QListWidget>(window.get(), "列表框_科目"); }
    // Each click looks the button up again by object name.
    void click(const char* button) const { child<QPushButton>(window.get(), button)->click(); }
    void add(const QString& typed) const
    {
        name()->setText(typed);
        click("超级按钮_添加科目");
    }
    // Ordered by ID, so insertion order and duplicate names both show in the comparison.
    QStringList names() { return column(QStringLiteral("select name from kemu order by ID")); }
    // Returns the first column of each row as text.
    QStringList column(const QString& sql)
    {
        QStringList out;
        for (const QStringList& row : run.rows(sql))
            out << row.value(0);
        return out;
    }
    // Returns the combo box's item texts in order.
    QStringList items(const char* combo) const
    {
        auto* box = child<QComboBox>(window.get(), combo);
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
};
} // namespace

class TestSubjects : public QObject {
    Q_OBJECT
private slots:
    void addSubject_data();
    void addSubject();
    void sameNameTwiceDeletedTogether();
    void deleteGoesByEditBox();
    void deleteWithoutSelectionDoesNothing();
    void rename_data();
    void rename();
    void renameLeavesQuestionsAlone();
    void selectingCopiesName();
    void reloadFillsListsOfCurrentPage();
    void deletingLastSubjectEmptiesLists();
};

// stored is the whole kemu table afterwards; an empty list means nothing was inserted. Ten of
// these characters pass and eleven are refused. Blanks only still inserts a row whose name is
// empty after trimming, while an empty box inserts nothing.
void TestSubjects::addSubject_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("plain") << QStringLiteral("语文") << QStringList{"语文"};
    QTest::newRow("blanks trimmed") << QStringLiteral("  语文 ") << QStringList{"语文"};
    QTest::newRow("ideographic blanks trimmed") << QStringLiteral("　数学　") << QStringList{"数学"};
    QTest::newRow("blanks only: empty name") << QStringLiteral("   ") << QStringList{""};
    QTest::newRow("ten characters") << QStringLiteral("一二三四五六七八九十") << QStringList{"一二三四五六七八九十"};
    QTest::newRow("eleven characters refused") << QStringLiteral("一二三四五六七八九十一") << QStringList();
    QTest::newRow("quote stored as typed") << QStringLiteral("O'N') --") << QStringList{"O'N') --"};
    QTest::newRow("empty: nothing") << QString() << QStringList();
}

void TestSubjects::addSubject()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    EditFixture f;
    f.add(typed);
    QCOMPARE(f.names(), stored);
    // In every row, refused ones included, the name box is cleared after the click.
    QVERIFY(f.name()->text().isEmpty());
    QCOMPARE(f.list()->count(), stored.size());
    QCOMPARE(f.items("组合框_科目_添加题目"), stored);
    // Adding a subject creates no question.
    QVERIFY(f.run.rows(QStringLiteral("select * from tiku")).isEmpty());
    QVERIFY(dialogs::shownMessages().isEmpty());
}

void TestSubjects::sameNameTwiceDeletedTogether()
{
    EditFixture f;
    f.add(QStringLiteral("语文"));
    f.add(QStringLiteral("数学"));
    f.add(QStringLiteral("语文"));
    QCOMPARE(f.names(), (QStringList{"语文", "数学", "语文"}));
    f.list()->setCurrentRow(2);
    QCOMPARE(f.name()->text(), QStringLiteral("语文"));
    // Every row with the selected name goes, not only the selected one, and the box is cleared.
    f.click("超级按钮_删除科目");
    QCOMPARE(f.names(), QStringList{"数学"});
    QVERIFY(f.name()->text().isEmpty());
    QCOMPARE(f.list()->count(), 1);
}

void TestSubjects::deleteGoesByEditBox()
{
    EditFixture f;
    f.add(QStringLiteral("语文"));
    f.add(QStringLiteral("数学"));
    f.add(QStringLiteral("O'B"));
    // The selection is 语文, but deletion goes by the box text after trimming, so " 数学 " removes 数学.
    f.list()->setCurrentRow(0); // 语文
    f.name()->setText(QStringLiteral(" 数学 "));
    f.click("超级按钮_删除科目");
    QCOMPARE(f.names(), (QStringList{"语文", "O'B"}));
    f.list()->setCurrentRow(0);
    f.name()->setText(QStringLiteral("O'B"));
    f.click("超级按钮_删除科目");
    QCOMPARE(f.names(), QStringList{"语文"});
}

// With a name typed but no row selected, delete does nothing and leaves the box text as it was.
void TestSubjects::deleteWithoutSelectionDoesNothing()
{
    EditFixture f;
    f.add(QStringLiteral("语文"));
    QCOMPARE(f.list()->selectedItems().size(), 0);
    f.name()->setText(QStringLiteral("语文"));
    f.click("超级按钮_删除科目");
    QCOMPARE(f.names(), QStringList{"语文"});
    QCOMPARE(f.name()->text(), QStringLiteral("语文"));
}

// Unlike adding, renaming keeps surrounding blanks. Results are ordered by ID, so the renamed
// subject keeps its place.
void TestSubjects::rename_data()
{
    QTest::addColumn<int>("selectRow"); // -1: none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("selected gets the new name") << 1 << QStringLiteral("国文") << QStringList{"数学", "国文"};
    QTest::newRow("blanks kept") << 0 << QStringLiteral(" 物理 ") << QStringList{" 物理 ", "语文"};
    QTest::newRow("quote kept") << 0 << QStringLiteral("it's") << QStringList{"it's", "语文"};
    QTest::newRow("no selection: no row") << -1 << QStringLiteral("国文") << QStringList{"数学", "语文"};
    QTest::newRow("too long: unchanged") << 1 << QStringLiteral("一二三四五六七八九十一")
                                         << QStringList{"数学", "语文"};
    QTest::newRow("empty: nothing") << 1 << QString() << QStringList{"数学", "语文"};
}

void TestSubjects::rename()
{
    QFETCH(int, selectRow);
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    EditFixture f;
    f.add(QStringLiteral("数学"));
    f.add(QStringLiteral("语文"));
    if (selectRow >= 0)
        f.list()->setCurrentRow(selectRow);
    f.name()->setText(typed);
    f.click("超级按钮_修改科目");
    QCOMPARE(f.names(), stored);
    // The box is cleared in every row, including those that changed nothing.
    QVERIFY(f.name()->text().isEmpty());
    QCOMPARE(f.items("组合框_科目_修改题目"), stored);
}

void TestSubjects::renameLeavesQuestionsAlone()
{
    EditFixture f;
    f.add(QStringLiteral("语文"));
    QVERIFY(f.run.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid) values ('语文','语文01','01')")));
    f.list()->setCurrentRow(0);
    f.name()->setText(QStringLiteral("国文"));
    f.click("超级按钮_修改科目");
    QCOMPARE(f.names(), QStringList{"国文"});
    // Renaming touches only kemu; questions keep the old subject name in tiku.
    QCOMPARE(f.run.value(QStringLiteral("select kemu from tiku")), QStringLiteral("语文"));
}

// Adding leaves the box empty; selecting a row copies its name into the box.
void TestSubjects::selectingCopiesName()
{
    EditFixture f;
    f.add(QStringLiteral("语文"));
    f.add(QStringLiteral("数学"));
    QVERIFY(f.name()->text().isEmpty());
    f.list()->setCurrentRow(1);
    QCOMPARE(f.name()->text(), QStringLiteral("数学"));
    f.list()->setCurrentRow(0);
    QCOMPARE(f.name()->text(), QStringLiteral("语文"));
}

void TestSubjects::reloadFillsListsOfCurrentPage()
{
    EditFixture f;
    f.add(QStringLiteral("语文"));
    f.add(QStringLiteral("数学"));
    // The IDs let the checks confirm that each item carries its subject's ID as data.
    const QStringList ids = f.column(QStringLiteral("select ID from kemu order by ID"));
    const char* editCombos[] = {"组合框_科目_添加题目", "组合框_科目_修改题目", "组合框_科目_批量添加"};

    // On the Edit page: its four lists, each item carrying the subject's ID.
    QVERIFY(f.items("组合框_科目").isEmpty());
    for (const char* name : editCombos) {
        auto* combo = child<QComboBox>(f.window.get(), name);
        QCOMPARE(f.items(name), (QStringList{"语文", "数学"}));
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(QString::number(combo->itemData(1).toInt()), ids.value(1));
    }
    QCOMPARE(f.list()->item(1)->data(Qt::UserRole).toInt(), ids.value(1).toInt());
    // After a reload the combo boxes select their first item while the list has no current row.
    QCOMPARE(f.list()->currentRow(), -1);

    // On the Draw page: only its combo box.
    f.window->setCurrentPage(DrawPageIndex);
    f.window->reloadSubjectLists();
    QCOMPARE(f.items("组合框_科目"), (QStringList{"语文", "数学"}));
    QCOMPARE(f.window->drawPage()->subjectCombo()->currentIndex(), 0);
    for (const char* name : editCombos)
        QVERIFY(f.items(name).isEmpty());
    // Lists of the page not shown are emptied, not just left stale.
    QCOMPARE(f.list()->count(), 0);
}

void TestSubjects::deletingLastSubjectEmptiesLists()
{
    EditFixture f;
    f.add(QStringLiteral("语文"));
    f.list()->setCurrentRow(0);
    f.click("超级按钮_删除科目");
    QVERIFY(f.names().isEmpty());
    QCOMPARE(f.list()->count(), 0);
    // All four combo boxes end up empty when no subject is left.
    for (const char* name : {"组合框_科目_添加题目", "组合框_科目_修改题目", "组合框_科目_批量添加", "组合框_科目"})
        QVERIFY(f.items(name).isEmpty());
}

QTEST_MAIN(TestSubjects)
#include "tst_subjects.moc"
