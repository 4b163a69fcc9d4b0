// The Edit page's question forms: adding one question, editing the current
// row's question, and batch import; and the naming rule they share.
#include "TestSupport.h"

#include "bank/BankPage.h"
#include "bank/BatchForm.h"
#include "bank/EditPage.h"
#include "bank/QuestionStore.h"
#include "base/AppState.h"
#include "db/Database.h"
#include "pictures/PicturePath.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

#include <algorithm>

namespace {
// Each test builds its own fixture: a run with a main window, the given subjects written into
// kemu, and the bank page entered. The helpers below reach controls only by object name, so a
// renamed control fails there and not deep inside a test.
struct EditFixture {
    TestRun run;
    // This initializer calls run, so run must stay declared above window. Members are built in
    // declaration order and destroyed in reverse, so the window also goes before the run it was
    // made from.
    std::unique_ptr<MainWindow> window = run.makeWindow();

    // The order of the list matters: the first subject is what the subject boxes show first, which
    // is 数学 in the default list. Each name goes through db::quoted before it is put into the SQL
    // literal, so a subject such as O'B can be inserted.
    explicit EditFixture(const QStringList& subjects = {QStringLiteral("数学"), QStringLiteral("语文")})
    {
        for (const QString& s : subjects)
            run.exec(QStringLiteral("insert into kemu (name) values ('%1')").arg(db::quoted(s)));
        window->bankPage()->enter();
    }
    // Looks the control up among the window's children by object name. A missing control stops the
    // whole test process through qFatal, naming the control, rather than handing back a null
    // pointer that would crash later with no name.
    template <class T> T* w(const char* name) const
    {
        T* found = child<T>(window.get(), name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QLineEdit* edit(const char* name) const { return w<QLineEdit>(name); }
    // QPushButton::click emits the button's signals at once, so whatever the click starts has
    // finished before the next line of the test runs.
    void click(const char* name) const { w<QPushButton>(name)->click(); }
    // findText returns -1 for a subject the box does not list, and setCurrentIndex(-1) then leaves
    // the box with no current item.
    void chooseSubject(const char* combo, const QString& subject) const
    {
        auto* box = w<QComboBox>(combo);
        box->setCurrentIndex(box->findText(subject));
    }
    // Writes a tiku row directly, around the forms. tihaoid is the last two characters of tihao
    // and lujing is tihao plus ".jpg". For example, ("物理", "物理01", true, t) stores 物理, 物理01, 01,
    // 物理01.jpg, true, t. The values are spliced in unquoted, so the callers here pass no single
    // quotes.
    void insert(const QString& kemu, const QString& tihao, bool used = false, const QString& usetime = QString())
    {
        QVERIFY(run.exec(
            QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing,keyong,usetime) "
                           "values ('%1','%2','%3','%2.jpg',%4,'%5')")
                .arg(kemu, tihao, tihao.right(2), used ? QStringLiteral("true") : QStringLiteral("false"), usetime)));
    }
    // ClearAndSelect with Rows replaces any earlier selection with the whole given row, so exactly
    // one row is selected afterwards.
    void selectRow(int row) const
    {
        auto* view = w<QTableView>("超级列表框_题目列表");
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Empty when the dialogs seam has recorded no message. Tests compare against an empty string
    // to show that nothing was ever shown.
    QString lastMessage() const
    {
        const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
        return shown.isEmpty() ? QString() : shown.last().text;
    }
    // Rows come back in ID order, which is insertion order, one string per column. The tests below
    // show that a NULL reads as "<NULL>" and a boolean reads as "0" or "1".
    QList<QStringList> questions(const QString& columns = QStringLiteral("kemu,tihao,tihaoid,lujing"))
    {
        return run.rows(QStringLiteral("select ") + columns + QStringLiteral(" from tiku order by ID"));
    }
    // isHidden reads only each box's own hidden flag, so the answer does not depend on whether the
    // window itself is on screen. The names come out in the fixed order of this list.
    QStringList visibleForms() const
    {
        QStringList shown;
        for (const char* name : {"分组框_添加题目", "分组框_修改题目", "分组框_批量添加"})
            if (!w<QGroupBox>(name)->isHidden())
                shown << QString::fromUtf8(name);
        return shown;
    }
};

// Stored and displayed paths are in the platform's separator form, so expected paths are built
// through this helper.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

class TestEditPage : public QObject {
    Q_OBJECT
private slots:
    // Taken once, before any test can move the current directory.
    void initTestCase() { m_startDir = QDir::currentPath(); }
    // The single-file dialogs move the current directory; no test inherits it.
    void cleanup() { QDir::setCurrent(m_startDir); }
    void namingRule_data();
    void namingRule();
    void formsAsDesigned();
    void pictureDialogsOffer();
    void addFromChosenFile_data();
    void addFromChosenFile();
    void addTyped_data();
    void addTyped();
    void cancelledDialogChangesNothing();
    void resetAddFormKeepsSubject();
    void startEditWithoutRowDoesNothing();
    void editLoadsRowAndMissingSubjectFallsBack();
    void saveChangesOnlyTheEditedRow();
    void batchImportAgainstAHeldDatabase();
    void saveWithQuotes();
    void resetEditFormRestoresRow();
    void editPictureChangesPathOnly();
    void batchImport_data();
    void batchImport();
    void batchSelectionIsUsedOnce();
    void cancelDiscardsEarlierChoice();
    void batchReportNamesAtMostTen();

private:
    // The current directory at the start. cleanup restores it after each test, and batchImport
    // compares against it to show that the batch dialog leaves it alone.
    QString m_startDir;
};

// Each row traces one chain: path, then file name, then label, then number part. For example,
// 题库\语文01.jpg gives 语文01.jpg, then 语文01, then 01. Both kinds of separator are split off, and a
// name without a folder passes through unchanged.
void TestEditPage::namingRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("number");
    QTest::newRow("slash") << "题库/语文01.jpg"
                           << "语文01.jpg"
                           << "语文01"
                           << "01";
    QTest::newRow("backslash") << "题库\\语文01.jpg"
                               << "语文01.jpg"
                               << "语文01"
                               << "01";
    QTest::newRow("no folder") << "语文12.BMP"
                               << "语文12.BMP"
                               << "语文12"
                               << "12";
    // A bare extension leaves an empty label, and the number part of an empty label is empty too.
    QTest::newRow("four bytes") << "题库/.jpg"
                                << ".jpg"
                                << ""
                                << "";
    // The number part is not just the last two characters: 语文1 gives "1", not "文1". A
    // one-character label such as "a" gives the whole label.
    QTest::newRow("one digit: no half character") << "语文1.jpg"
                                                  << "语文1.jpg"
                                                  << "语文1"
                                                  << "1";
    QTest::newRow("PNG screenshot") << "截图\\语文03.png"
                                    << "语文03.png"
                                    << "语文03"
                                    << "03";
    QTest::newRow("short") << "a.bmp"
                           << "a.bmp"
                           << "a"
                           << "a";
}

void TestEditPage::namingRule()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QFETCH(QString, label);
    QFETCH(QString, number);
    // Each call takes the previous call's expected result, so every step is checked on its own
    // input.
    QCOMPARE(bank::fileNameOf(path), fileName);
    QCOMPARE(bank::labelOf(fileName), label);
    QCOMPARE(bank::numberPartOf(label), number);
}

// The form rectangles are fixed design values. The add and edit forms share one rectangle, and the
// batch box sits one pixel off from them and is shorter.
void TestEditPage::formsAsDesigned()
{
    EditFixture f;
    QCOMPARE(f.w<QGroupBox>("分组框_添加题目")->geometry(), QRect(361, 14, 450, 280));
    QCOMPARE(f.w<QGroupBox>("分组框_修改题目")->geometry(), QRect(361, 14, 450, 280));
    QCOMPARE(f.w<QGroupBox>("分组框_批量添加")->geometry(), QRect(360, 15, 450, 268));
    QCOMPARE(f.w<QGroupBox>("分组框_批量添加")->property("dragsWindow").toBool(), true);
    QLabel* help = f.w<QLabel>("标签2");
    QCOMPARE(help->geometry(), QRect(361, 299, 550, 184));
    QCOMPARE(help->text(),
             QStringLiteral("       选择好科目类别\n\n"
                            "       题号无需手动填写，在制作题目图片的时候，只需将图片命名为科目+序号的形式即可\n\n"
                            "       如语文01.jpg\n\n"
                            "       点击···按钮选择图片确定"));
    QCOMPARE(f.w<QCheckBox>("选择框_可用状态")->text(), QStringLiteral("是否可用"));
    QCOMPARE(f.w<QPushButton>("超级按钮_批量添加")->text(), QStringLiteral("选择题目"));

    // Batch import opens the edit page with only the batch form shown. Going back and choosing add
    // shows only the add form, with the first subject selected in a box that cannot be typed into.
    f.click("超级按钮_批量导入");
    QCOMPARE(f.window->currentPage(), int(EditPageIndex));
    QCOMPARE(f.visibleForms(), QStringList{"分组框_批量添加"});
    f.window->goBack();
    f.click("超级按钮_添加题目");
    QCOMPARE(f.visibleForms(), QStringList{"分组框_添加题目"});
    QCOMPARE(f.w<QComboBox>("组合框_科目_添加题目")->currentText(), QStringLiteral("数学"));
    QVERIFY(!f.w<QComboBox>("组合框_科目_添加题目")->isEditable());
}

void TestEditPage::pictureDialogsOffer()
{
    // Every picture dialog: JPG first (so it is the one first chosen), then
    // BMP and PNG, each whatever the case of the name.
    const QStringList entries = dialogs::pictureFilter().split(QStringLiteral(";;"));
    // In each inner list, the first name gives the suffix that entry must start with, and both the
    // lower-case and upper-case spellings must match some pattern of that entry.
    const QList<QStringList> names{
        {"语文01.jpg", "语文01.JPG"}, {"语文02.bmp", "语文02.BMP"}, {"语文03.png", "语文03.PNG"}};
    QCOMPARE(entries.size(), names.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        QVERIFY(entry.startsWith(QStringLiteral("*.") + QFileInfo(names.at(i).first()).suffix() + u' '));
        // The patterns are the text after the first '(' with its final character dropped, split on
        // spaces.
        const QStringList patterns = entry.section(u'(', 1).chopped(1).split(u' ');
        for (const QString& name : names.at(i)) {
            const bool matched = std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
                // wildcardToRegularExpression gives a pattern anchored to the whole name, and
                // matching is case-sensitive by default. 语文01.JPG therefore passes only if the
                // entry lists an upper-case pattern as well.
                return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                    .match(name)
                    .hasMatch();
            });
            QVERIFY2(matched, qPrintable(name));
        }
    }
}

// Inside the run directory, the path is stored relative to it; outside it, the path is stored
// absolute.
void TestEditPage::addFromChosenFile_data()
{
    QTest::addColumn<bool>("insideRunDir");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("inside the run directory: relative") << true << "语文01.jpg";
    QTest::newRow("outside: absolute") << false << "语文01.jpg";
    QTest::newRow("a PNG screenshot") << true << "语文01.png";
}

void TestEditPage::addFromChosenFile()
{
    QFETCH(bool, insideRunDir);
    QFETCH(QString, fileName);
    EditFixture f;
    QTemporaryDir elsewhere;
    // The image format comes from the upper-cased suffix, for example "JPG" or "PNG", so the
    // picture written on disk really is of that type.
    const QByteArray format = QFileInfo(fileName).suffix().toUpper().toLatin1();
    const QString relative = QStringLiteral("题库/") + fileName;
    const QString full = f.run.makePicture(insideRunDir ? relative : elsewhere.filePath(fileName), QSize(64, 48),
                                           Qt::blue, format.constData());
    const QString expectedPath = insideRunDir ? native(relative) : native(full);

    f.click("超级按钮_添加题目");
    f.chooseSubject("组合框_科目_添加题目", QStringLiteral("语文"));
    // setNextFiles queues the answer that the next file dialog returns, in place of a user's
    // choice.
    dialogs::setNextFiles({full});
    f.click("超级按钮_添加题目_选择路径");
    QCOMPARE(f.edit("编辑框_添加题目_题目路径")->text(), expectedPath);
    QCOMPARE(f.edit("编辑框_添加题目_题号")->text(), QStringLiteral("语文01"));
    // Choosing a file leaves the current directory at the picture's folder, which is why cleanup
    // restores it. Canonical paths are compared so that a temporary folder reached through a
    // symbolic link still matches.
    QCOMPARE(QDir::current().canonicalPath(), QFileInfo(full).canonicalPath());

    // A successful add stores tihaoid from the label, keyong 0 and a NULL usetime, shows an
    // information message titled 提醒, clears both fields, and refreshes the list to one row.
    f.click("超级按钮_添加题目_添加");
    QCOMPARE(f.questions(), (QList<QStringList>{{"语文", "语文01", "01", expectedPath}}));
    QCOMPARE(f.questions(QStringLiteral("keyong,usetime")), (QList<QStringList>{{"0", "<NULL>"}}));
    const dialogs::ShownMessage shown = dialogs::shownMessages().last();
    QCOMPARE(shown.text, QStringLiteral("添加题目执行情况：真"));
    QCOMPARE(shown.title, QStringLiteral("提醒"));
    QCOMPARE(shown.style, int(dialogs::StyleInfo));
    QVERIFY(f.edit("编辑框_添加题目_题号")->text().isEmpty());
    QVERIFY(f.edit("编辑框_添加题目_题目路径")->text().isEmpty());
    QCOMPARE(f.window->bankPage()->rowCount(), 1);
    // Every reader finds the picture through the one resolver.
    QVERIFY(QFileInfo::exists(picture::resolve(f.window->bankPage()->cellText(0, 4))));
    // The stored path may be relative, so both sides are made canonical before comparing the file
    // reached through resolve with the file chosen.
    QCOMPARE(QFileInfo(picture::resolve(f.window->bankPage()->cellText(0, 4))).canonicalFilePath(),
             QFileInfo(full).canonicalFilePath());
}

// An empty message means nothing was shown. A field that is empty shows nothing at all, while a
// label of only blanks or one that is too long shows the failure message. Label and path are
// trimmed before storing, and quotes are stored exactly as typed.
void TestEditPage::addTyped_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");    // empty: nothing shown
    QTest::addColumn<QStringList>("stored"); // kemu, tihao, tihaoid, lujing; empty: no row
    QTest::newRow("blanks trimmed") << "语文"
                                    << " 语文02 "
                                    << " 题库\\语文02.jpg "
                                    << "添加题目执行情况：真"
                                    << QStringList{"语文", "语文02", "02", "题库\\语文02.jpg"};
    QTest::newRow("blank-only label refused") << "语文"
                                              << "   "
                                              << "a.jpg"
                                              << "添加题目执行情况：假" << QStringList();
    QTest::newRow("too long label refused") << "语文"
                                            << "一二三四五六七八九十一"
                                            << "a.jpg"
                                            << "添加题目执行情况：假" << QStringList();
    QTest::newRow("empty label: nothing") << "语文"
                                          << ""
                                          << "a.jpg"
                                          << "" << QStringList();
    QTest::newRow("empty path: nothing") << "语文"
                                         << "语文01"
                                         << ""
                                         << "" << QStringList();
    QTest::newRow("quotes everywhere") << "O'B"
                                       << "O'B01"
                                       << "it's\\O'B01.jpg"
                                       << "添加题目执行情况：真"
                                       << QStringList{"O'B", "O'B01", "01", "it's\\O'B01.jpg"};
}

void TestEditPage::addTyped()
{
    QFETCH(QString, subject);
    QFETCH(QString, label);
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    // With only one subject in the fixture, the add form's subject box already shows it, so the
    // test never has to choose a subject.
    EditFixture f({subject});
    f.click("超级按钮_添加题目");
    f.edit("编辑框_添加题目_题号")->setText(label);
    f.edit("编辑框_添加题目_题目路径")->setText(path);
    f.click("超级按钮_添加题目_添加");
    QCOMPARE(f.lastMessage(), message);
    QCOMPARE(f.questions(), stored.isEmpty() ? QList<QStringList>() : QList<QStringList>{stored});
    // A refused add leaves the form for another try.
    if (stored.isEmpty()) {
        QCOMPARE(f.edit("编辑框_添加题目_题号")->text(), label);
        QCOMPARE(f.edit("编辑框_添加题目_题目路径")->text(), path);
    }
}

void TestEditPage::cancelledDialogChangesNothing()
{
    EditFixture f;
    f.click("超级按钮_添加题目");
    f.edit("编辑框_添加题目_题号")->setText(QStringLiteral("语文05"));
    f.edit("编辑框_添加题目_题目路径")->setText(QStringLiteral("语文05.jpg"));
    // An empty list stands for a cancelled dialog, and both fields must keep what was typed.
    dialogs::setNextFiles({});
    f.click("超级按钮_添加题目_选择路径");
    QCOMPARE(f.edit("编辑框_添加题目_题号")->text(), QStringLiteral("语文05"));
    QCOMPARE(f.edit("编辑框_添加题目_题目路径")->text(), QStringLiteral("语文05.jpg"));
}

void TestEditPage::resetAddFormKeepsSubject()
{
    EditFixture f;
    f.click("超级按钮_添加题目");
    f.chooseSubject("组合框_科目_添加题目", QStringLiteral("语文"));
    f.edit("编辑框_添加题目_题号")->setText(QStringLiteral("语文05"));
    f.edit("编辑框_添加题目_题目路径")->setText(QStringLiteral("语文05.jpg"));
    f.click("超级按钮_添加题目_重置");
    QVERIFY(f.edit("编辑框_添加题目_题号")->text().isEmpty());
    QVERIFY(f.edit("编辑框_添加题目_题目路径")->text().isEmpty());
    QCOMPARE(f.w<QComboBox>("组合框_科目_添加题目")->currentText(), QStringLiteral("语文"));
}

// With no row selected, choosing edit stays on the bank page and the edit form remains hidden.
void TestEditPage::startEditWithoutRowDoesNothing()
{
    EditFixture f;
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"));
    f.window->bankPage()->reloadQuestionList();
    f.click("超级按钮_修改题目");
    QCOMPARE(f.window->currentPage(), int(BankPageIndex));
    QVERIFY(f.w<QGroupBox>("分组框_修改题目")->isHidden());
}

void TestEditPage::editLoadsRowAndMissingSubjectFallsBack()
{
    EditFixture f;
    // 物理 is not in kemu, and this row is stored as used, with a usetime.
    f.insert(QStringLiteral("物理"), QStringLiteral("物理01"), true, QStringLiteral("2024年3月5日14时7分9秒"));
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"));
    f.window->bankPage()->reloadQuestionList();

    // Row 1 of the list is 语文01, the second row inserted. The edit records the bank page as the
    // page to return to and shows the back button.
    f.selectRow(1);
    f.click("超级按钮_修改题目");
    QCOMPARE(f.window->currentPage(), int(EditPageIndex));
    QCOMPARE(f.visibleForms(), QStringList{"分组框_修改题目"});
    QCOMPARE(appState().returnPage, int(BankPageIndex));
    QVERIFY(!f.window->backButton()->isHidden());
    QCOMPARE(f.w<QComboBox>("组合框_科目_修改题目")->currentText(), QStringLiteral("语文"));
    QCOMPARE(f.edit("编辑框_修改题目_题号")->text(), QStringLiteral("语文01"));
    QCOMPARE(f.edit("编辑框_修改题目_题目路径")->text(), QStringLiteral("语文01.jpg"));
    // The box is checked for a row stored with keyong false, and below it is unchecked for the row
    // stored as true. The box shows the opposite of the column.
    QVERIFY(f.w<QCheckBox>("选择框_可用状态")->isChecked());

    // 物理 is no subject any more: the first subject shows, and saving files
    // the question under it.
    f.window->goBack();
    f.selectRow(0);
    f.click("超级按钮_修改题目");
    QCOMPARE(f.w<QComboBox>("组合框_科目_修改题目")->currentText(), QStringLiteral("数学"));
    QVERIFY(!f.w<QCheckBox>("选择框_可用状态")->isChecked());
    f.click("超级按钮_修改题目_修改");
    QCOMPARE(f.lastMessage(), QStringLiteral("修改题目执行情况：真"));
    // The save writes keyong 1 from the unchecked box and leaves usetime empty where it held a
    // date. The 语文01 row is not touched.
    QCOMPARE(f.questions(QStringLiteral("kemu,tihao,keyong,usetime")),
             (QList<QStringList>{{"数学", "物理01", "1", ""}, {"语文", "语文01", "0", ""}}));
}

void TestEditPage::saveChangesOnlyTheEditedRow()
{
    EditFixture f;
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"), true, QStringLiteral("t1"));
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"));
    f.insert(QStringLiteral("数学"), QStringLiteral("数学07"), true, QStringLiteral("t3"));
    f.window->bankPage()->reloadQuestionList();
    f.selectRow(1);
    f.click("超级按钮_修改题目");

    f.chooseSubject("组合框_科目_修改题目", QStringLiteral("数学"));
    f.edit("编辑框_修改题目_题号")->setText(QStringLiteral(" 数学07 "));
    f.edit("编辑框_修改题目_题目路径")->setText(QStringLiteral("题库\\数学07.jpg"));
    f.w<QCheckBox>("选择框_可用状态")->setChecked(false);
    f.click("超级按钮_修改题目_修改");
    QCOMPARE(f.lastMessage(), QStringLiteral("修改题目执行情况：真"));
    // Only the row the form was filled from changes, with the number part of
    // the new label; its twin of the old label and the row that already bore
    // the new one keep everything.
    const QList<QStringList> edited{{"语文", "语文01", "01", "语文01.jpg", "1", "t1"},
                                    {"数学", "数学07", "07", "题库\\数学07.jpg", "1", ""},
                                    {"数学", "数学07", "07", "数学07.jpg", "1", "t3"}};
    QCOMPARE(f.questions(QStringLiteral("kemu,tihao,tihaoid,lujing,keyong,usetime")), edited);
    // Column 5 of the reloaded list shows the new status text for the edited row. The form stays
    // open, and the label field still holds the untrimmed text that was typed.
    QCOMPARE(f.window->bankPage()->cellText(1, 5), QStringLiteral("不可用"));
    QCOMPARE(f.visibleForms(), QStringList{"分组框_修改题目"});
    QCOMPARE(f.edit("编辑框_修改题目_题号")->text(), QStringLiteral(" 数学07 "));

    // After the label change the form still means the same row: a second
    // save writes it again and nothing else.
    f.edit("编辑框_修改题目_题目路径")->setText(QStringLiteral("数学07b.jpg"));
    f.click("超级按钮_修改题目_修改");
    QCOMPARE(f.lastMessage(), QStringLiteral("修改题目执行情况：真"));
    // The same three rows as before; only the second row's path changes.
    QList<QStringList> again = edited;
    again[1][3] = QStringLiteral("数学07b.jpg");
    QCOMPARE(f.questions(QStringLiteral("kemu,tihao,tihaoid,lujing,keyong,usetime")), again);

    // A row deleted meanwhile is not written by a save: no success to report.
    QVERIFY(f.run.exec(QStringLiteral("delete from tiku where ID=2")));
    f.click("超级按钮_修改题目_修改");
    QCOMPARE(f.lastMessage(), QStringLiteral("修改题目执行情况：假"));
    QCOMPARE(f.questions(QStringLiteral("tihao")), (QList<QStringList>{{"语文01"}, {"数学07"}}));

    // A refused save says so and changes nothing.
    f.window->goBack();
    f.selectRow(0);
    f.click("超级按钮_修改题目");
    const QList<QStringList> before = f.questions();
    // A label of only blanks is refused and reported, and every row stays as it was.
    f.edit("编辑框_修改题目_题号")->setText(QStringLiteral("   "));
    f.click("超级按钮_修改题目_修改");
    QCOMPARE(f.lastMessage(), QStringLiteral("修改题目执行情况：假"));
    QCOMPARE(f.questions(), before);
    // An empty label shows no message at all, so the count of messages stays the same.
    f.edit("编辑框_修改题目_题号")->clear();
    const int shownBefore = int(dialogs::shownMessages().size());
    f.click("超级按钮_修改题目_修改");
    QCOMPARE(int(dialogs::shownMessages().size()), shownBefore);
}

void TestEditPage::batchImportAgainstAHeldDatabase()
{
    EditFixture f;
    QStringList files;
    // Only names are built here; no picture is made on disk. Padding to three digits turns 7 into
    // 语文007.jpg.
    for (int i = 1; i <= 300; ++i)
        files << native(f.run.runDir() + QStringLiteral("题库/语文%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    f.click("超级按钮_批量导入");
    dialogs::setNextFiles(files);
    f.click("超级按钮_批量添加");
    {
        // Another program writes: the import stops at the first refusal
        // instead of waiting for the lock once a row, and adds nothing.
        DatabaseHolder holder(f.run.dbPath(), "IMMEDIATE");
        QVERIFY(holder.isHolding());
        // Cleared so that exactly the messages of this one import are counted. The lock is held
        // only inside this block and is released before the checks below.
        dialogs::clearShownMessages();
        f.click("超级按钮_批量添加_添加");
    }
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    // One message says the database is busy, then one report says nothing was added. No row
    // reaches tiku.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("数据库被其他程序占用，请稍后再试！"));
    QVERIFY(shown[1].text.startsWith(QStringLiteral("批量执行情况：假\n已添加 0 题；")));
    QCOMPARE(f.run.value(QStringLiteral("select count(*) from tiku")), QStringLiteral("0"));
}

void TestEditPage::saveWithQuotes()
{
    EditFixture f({QStringLiteral("O'B")});
    // Subject x is not listed, so the edit form falls back to O'B, the only subject.
    f.insert(QStringLiteral("x"), QStringLiteral("x01"));
    f.window->bankPage()->reloadQuestionList();
    f.selectRow(0);
    f.click("超级按钮_修改题目");
    f.edit("编辑框_修改题目_题号")->setText(QStringLiteral("O'B01"));
    f.edit("编辑框_修改题目_题目路径")->setText(QStringLiteral("it's.jpg"));
    f.click("超级按钮_修改题目_修改");
    QCOMPARE(f.questions(), (QList<QStringList>{{"O'B", "O'B01", "01", "it's.jpg"}}));

    // Now the remembered label itself holds a quote.
    f.window->goBack();
    f.selectRow(0);
    f.click("超级按钮_修改题目");
    f.edit("编辑框_修改题目_题号")->setText(QStringLiteral("O'B02"));
    f.click("超级按钮_修改题目_修改");
    QCOMPARE(f.questions(QStringLiteral("tihao")), QList<QStringList>{{"O'B02"}});
}

// Reset brings back the row's stored subject, label, path and box state, dropping every change
// made in the form.
void TestEditPage::resetEditFormRestoresRow()
{
    EditFixture f;
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"));
    f.window->bankPage()->reloadQuestionList();
    f.selectRow(0);
    f.click("超级按钮_修改题目");
    f.chooseSubject("组合框_科目_修改题目", QStringLiteral("数学"));
    f.edit("编辑框_修改题目_题号")->setText(QStringLiteral("x"));
    f.edit("编辑框_修改题目_题目路径")->setText(QStringLiteral("y"));
    f.w<QCheckBox>("选择框_可用状态")->setChecked(false);
    f.click("超级按钮_修改题目_重置");
    QCOMPARE(f.w<QComboBox>("组合框_科目_修改题目")->currentText(), QStringLiteral("语文"));
    QCOMPARE(f.edit("编辑框_修改题目_题号")->text(), QStringLiteral("语文01"));
    QCOMPARE(f.edit("编辑框_修改题目_题目路径")->text(), QStringLiteral("语文01.jpg"));
    QVERIFY(f.w<QCheckBox>("选择框_可用状态")->isChecked());
}

void TestEditPage::editPictureChangesPathOnly()
{
    EditFixture f;
    f.insert(QStringLiteral("语文"), QStringLiteral("语文01"));
    f.window->bankPage()->reloadQuestionList();
    f.selectRow(0);
    f.click("超级按钮_修改题目");
    // The chosen picture's name, whether it is another question's name or a screenshot's, never
    // replaces the label; only the path field follows the choice.
    for (const char* chosen : {"新/语文09.jpg", "新/截图09.png"}) {
        const QString relative = QString::fromUtf8(chosen);
        dialogs::setNextFiles({f.run.makePicture(relative)});
        f.click("超级按钮_修改题目_选择路径");
        QCOMPARE(f.edit("编辑框_修改题目_题目路径")->text(), native(relative));
        QCOMPARE(f.edit("编辑框_修改题目_题号")->text(), QStringLiteral("语文01"));
    }
}

// Stored paths are native, so the expected ones use QDir::separator() and not the '/' of the input
// names.
void TestEditPage::batchImport_data()
{
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<QStringList>("files"); // under the run directory
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QStringList>>("stored");
    const QString sep = QDir::separator();
    QTest::newRow("three files") << QStringList{"语文"}
                                 << QStringList{"题库/语文01.jpg", "题库/语文02.jpg", "题库/语文03.jpg"}
                                 << "批量执行情况：真"
                                 << QList<QStringList>{{"语文", "语文01", "01", "题库" + sep + "语文01.jpg"},
                                                       {"语文", "语文02", "02", "题库" + sep + "语文02.jpg"},
                                                       {"语文", "语文03", "03", "题库" + sep + "语文03.jpg"}};
    QTest::newRow("nothing chosen") << QStringList{"语文"} << QStringList() << "批量执行情况：假"
                                    << QList<QStringList>();
    // The middle file's label is longer than the one refused in addTyped. The report names that
    // file, counts two added, and the others are still stored.
    QTest::newRow("second of three refused")
        << QStringList{"语文"} << QStringList{"语文01.jpg", "语文长名字123456789.jpg", "语文03.jpg"}
        << "批量执行情况：假\n已添加 2 题；未能添加：语文长名字123456789.jpg"
        << QList<QStringList>{{"语文", "语文01", "01", "语文01.jpg"}, {"语文", "语文03", "03", "语文03.jpg"}};
    // With no subject in kemu, the rows are stored with an empty kemu.
    QTest::newRow("no subject: empty kemu") << QStringList() << QStringList{"a01.bmp"} << "批量执行情况：真"
                                            << QList<QStringList>{{"", "a01", "01", "a01.bmp"}};
    QTest::newRow("PNG screenshots") << QStringList{"语文"} << QStringList{"截图/语文03.png", "截图/语文04.PNG"}
                                     << "批量执行情况：真"
                                     << QList<QStringList>{{"语文", "语文03", "03", "截图" + sep + "语文03.png"},
                                                           {"语文", "语文04", "04", "截图" + sep + "语文04.PNG"}};
    QTest::newRow("quotes") << QStringList{"O'B"} << QStringList{"it's/O'B01.jpg"} << "批量执行情况：真"
                            << QList<QStringList>{{"O'B", "O'B01", "01", "it's" + sep + "O'B01.jpg"}};
}

void TestEditPage::batchImport()
{
    QFETCH(QStringList, subjects);
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    QFETCH(QList<QStringList>, stored);
    EditFixture f(subjects);
    QStringList chosen;
    for (const QString& file : files)
        chosen << f.run.makePicture(file);
    f.click("超级按钮_批量导入");
    dialogs::setNextFiles(chosen);
    f.click("超级按钮_批量添加");
    // Unlike the single-file dialogs, choosing files for a batch leaves the current directory
    // where it was.
    QCOMPARE(QDir::currentPath(), m_startDir);
    f.click("超级按钮_批量添加_添加");
    const dialogs::ShownMessage shown = dialogs::shownMessages().last();
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.title, QStringLiteral("提醒"));
    QCOMPARE(shown.style, int(dialogs::StyleInfo));
    QCOMPARE(f.questions(), stored);
    QCOMPARE(f.questions(QStringLiteral("keyong")).size(), stored.size());
    QCOMPARE(f.window->bankPage()->rowCount(), stored.size());
    // After an import the selection is empty and the database connection is closed, whether or not
    // any row was added.
    QVERIFY(f.window->editPage()->batchForm()->batchSelection().isEmpty());
    QVERIFY(!db::connection().isOpen());
}

// The first import uses the selection up; the second finds none, reports failure and adds nothing,
// leaving one row.
void TestEditPage::batchSelectionIsUsedOnce()
{
    EditFixture f({QStringLiteral("语文")});
    f.click("超级按钮_批量导入");
    dialogs::setNextFiles({f.run.makePicture(QStringLiteral("语文01.jpg"))});
    f.click("超级按钮_批量添加");
    f.click("超级按钮_批量添加_添加");
    f.click("超级按钮_批量添加_添加");
    QCOMPARE(f.lastMessage(), QStringLiteral("批量执行情况：假"));
    QCOMPARE(f.questions().size(), 1);
}

// A cancelled dialog clears the earlier selection rather than keeping it.
void TestEditPage::cancelDiscardsEarlierChoice()
{
    EditFixture f({QStringLiteral("语文")});
    f.click("超级按钮_批量导入");
    dialogs::setNextFiles({f.run.makePicture(QStringLiteral("语文01.jpg"))});
    f.click("超级按钮_批量添加");
    QCOMPARE(f.window->editPage()->batchForm()->batchSelection().size(), 1);
    dialogs::setNextFiles({});
    f.click("超级按钮_批量添加");
    QVERIFY(f.window->editPage()->batchForm()->batchSelection().isEmpty());
}

void TestEditPage::batchReportNamesAtMostTen()
{
    QStringList refused;
    for (int i = 1; i <= 12; ++i)
        refused << QStringLiteral("/x/bad%1.jpg").arg(i);
    // 15 files chosen, 3 added and 12 refused. Only file names appear, without the /x/ folder, and
    // they are joined by 、.
    const QString report = bank::BatchForm::reportText(15, 3, refused);
    QVERIFY(report.startsWith(QStringLiteral("批量执行情况：假\n已添加 3 题；未能添加：bad1.jpg、bad2.jpg")));
    // The first ten names are listed and the rest are left out; the ending gives the full count of
    // refused files.
    QVERIFY(report.contains(QStringLiteral("bad10.jpg")));
    QVERIFY(!report.contains(QStringLiteral("bad11.jpg")));
    QVERIFY(report.endsWith(QStringLiteral(" 等 12 个文件")));
}

// QTEST_MAIN creates the application object and runs every private slot in declaration order, with
// cleanup after each test.
QTEST_MAIN(TestEditPage)
#include "tst_editpage.moc"
