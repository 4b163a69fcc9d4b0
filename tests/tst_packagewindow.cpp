// 题库包 in the window: the two buttons of the batch form, the subject
// chooser and the save dialog of an export, the import by the button and
// from outside, and the progress dialog whose 取消 stops the work. Packages
// are real ones, written by the export itself.
#include "TestSupport.h"

#include "bank/BankPackage.h"
#include "bank/BankPage.h"
#include "bank/EditPage.h"
#include "bank/PackageTransfer.h"
#include "bank/SubjectChooser.h"
#include "base/AppState.h"
#include "db/Database.h"
#include "db/PackageFile.h"
#include "draw/DrawPage.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"
#include "widgets/DesignScale.h"
#include "widgets/WorkProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
using Questions = QList<std::pair<QString, int>>; // subject and how many questions

// Adds subjects with questions named subject + number, each with a picture
// of its own bytes, to the bank of run.
void fillBank(TestRun& run, const Questions& subjects, int firstColour = 0)
{
    // The colour counter runs on across subjects, so every picture of a bank gets its own hue, and
    // makePackage starts at 100 so a package's pictures differ from the window bank's; for example
    // colour 100 gives hue 4700 % 360 = 20.
    int colour = firstColour;
    for (const auto& [subject, count] : subjects) {
        // QVERIFY returns from fillBank on failure, so a failed insert stops the filling while the
        // caller goes on and usually fails at its own checks.
        QVERIFY(run.exec(QStringLiteral("insert into kemu (name) values ('%1')").arg(db::quoted(subject))));
        for (int i = 1; i <= count; ++i) {
            // The label is the subject plus a two-digit number, so 数学 with i = 3 gives 数学03, and
            // right(2) turns that into the tihaoid "03".
            const QString label = subject + QString::number(i).rightJustified(2, u'0');
            // The width 40 + i and the hue both change per question, so no two pictures of one
            // bank share their bytes.
            run.makePicture(QStringLiteral("题库/%1.jpg").arg(label), QSize(40 + i, 30),
                            QColor::fromHsv((colour++ * 47) % 360, 200, 200));
            // The "\\" in the C++ literal is a single backslash, so lujing holds 题库\数学03.jpg,
            // matching the picture made just above.
            QVERIFY(run.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing) values "
                                            "('%1','%2','%3','题库\\%2.jpg')")
                                 .arg(db::quoted(subject), db::quoted(label), label.right(2))));
        }
    }
}

// A package written by the export from a bank of its own.
QString makePackage(const QString& path, const Questions& subjects)
{
    // The source bank lives only inside this function; the package file is written to path, which
    // the caller owns.
    TestRun source;
    fillBank(source, subjects, 100);
    const bank::PackageOutcome outcome = bank::exportPackage(source.dbPath(), path, {});
    // An empty result means the export did not report Ok; every caller checks it with QVERIFY
    // before using the package.
    return outcome.status == bank::PackageStatus::Ok ? path : QString();
}

QStringList packageSubjects(const QString& path)
{
    // If open or readSubjects fails, names stays empty, so a missing or unreadable package
    // compares like a package with no subjects.
    db::PackageReader reader;
    QList<db::PackageSubject> subjects;
    QStringList names;
    if (reader.open(path) == db::PackageOpen::Opened && reader.readSubjects(subjects))
        for (const db::PackageSubject& s : subjects)
            names << s.name;
    return names;
}

// Every file under dir with its bytes' size, to tell that nothing was written.
QStringList filesUnder(const QString& dir)
{
    QStringList files;
    // Hidden files and subfolders are included, so a stray file written anywhere under dir changes
    // the list.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << it.filePath() + u' ' + QString::number(it.fileInfo().size());
    }
    // Sorting makes two snapshots comparable whatever order the iterator visits files in.
    files.sort();
    return files;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs body once, on the modal dialog named name, inside its exec.
void whenModal(QObject* context, const QString& name, std::function<void(QWidget*)> body)
{
    // The timer is parented to context, so it is deleted with the window if the dialog never
    // appears. It must be started before the click that calls exec, because that click blocks; the
    // timer then fires from exec's own event loop.
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, name, body] {
        QWidget* modal = QApplication::activeModalWidget();
        // The name and visibility checks skip other modal widgets, such as message boxes, that may
        // come first.
        if (modal && modal->objectName() == name && modal->isVisible()) {
            // The timer is stopped before body runs, because body can spin nested event loops in
            // which the timer would otherwise fire again and re-enter.
            poll->stop();
            poll->deleteLater();
            // Test lambdas capture the test's locals by reference, which holds because body always
            // runs inside the test's own click, before those locals go away.
            body(modal);
            // A check that failed in body leaves no dialog behind to hang the test.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
    poll->start();
}

QStringList shownTexts()
{
    // Keeps only the texts, in the order the messages were shown.
    QStringList texts;
    for (const dialogs::ShownMessage& shown : dialogs::shownMessages())
        texts << shown.text;
    return texts;
}

// Member order matters: run is built before window, because makeWindow is called on it in window's
// initialiser.
struct PackageFixture {
    TestRun run;
    std::unique_ptr<MainWindow> window = run.makeWindow();

    explicit PackageFixture(const Questions& subjects)
    {
        // The bank is filled after the window exists, and the shown messages are cleared last, so
        // each test sees only the messages its own steps cause.
        fillBank(run, subjects);
        window->editPage()->enterBatch();
        dialogs::clearShownMessages();
    }
    QPushButton* button(const char* name) const
    {
        QPushButton* found = child<QPushButton>(window.get(), name);
        // qFatal ends the run at once, so a renamed button fails loudly instead of being
        // dereferenced as null.
        if (!found)
            qFatal("no button %s", name);
        return found;
    }
    QComboBox* combo() const { return window->editPage()->batchSubjectCombo(); }
    QStringList subjectRows() { return flat(run.rows(QStringLiteral("select name from kemu order by ID"))); }
    // Each row becomes one string with its cells joined by '|'.
    static QStringList flat(const QList<QStringList>& rows)
    {
        QStringList cells;
        for (const QStringList& row : rows)
            cells << row.join(u'|');
        return cells;
    }
};

// A tap at the far end of the row, away from the box and its text.
void tapRow(QCheckBox* box)
{
    // The point is 4 pixels in from the right edge, at half the height.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
}
} // namespace

class TestPackageWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so every test starts from the same progress settings; the
    // tests that need a delay or a held first report set it themselves afterwards.
    void init()
    {
        workprogress::setShowDelay(-1);
        workprogress::setHoldFirstReport(false);
    }
    void buttonsBesideTheDesignedOnes();
    void suggestedNames_data();
    void suggestedNames();
    void exportTakesTheChoice_data();
    void exportTakesTheChoice();
    void importByTheButton();
    void cancelLeavesEverythingAsItWas_data();
    void cancelLeavesEverythingAsItWas();
    void quickWorkShowsNoDialog();
    void packageFromOutside_data();
    void packageFromOutside();
    void packageFromOutsideWaits_data();
    void packageFromOutsideWaits();
    void samePackageAgainWhileImported();
};

void TestPackageWindow::buttonsBesideTheDesignedOnes()
{
    PackageFixture f({{QStringLiteral("数学"), 0}});
    // The group box is looked up by its object name.
    auto* group = child<QGroupBox>(f.window.get(), "分组框_批量添加");
    QVERIFY(group);
    // The designed controls stay where they were.
    QLabel* label = nullptr;
    for (QLabel* l : group->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("选择科目："))
            label = l;
    QVERIFY(label);
    // The designed rectangles are fixed numbers at the window's starting scale, checked before
    // fitTo changes it.
    QCOMPARE(label->geometry(), QRect(141, 74, 80, 28));
    QCOMPARE(f.combo()->geometry(), QRect(221, 74, 100, 28));
    QCOMPARE(f.button("超级按钮_批量添加")->geometry(), QRect(95, 165, 100, 40));
    QCOMPARE(f.button("超级按钮_批量添加_添加")->geometry(), QRect(221, 165, 100, 40));

    const QList<std::pair<const char*, QString>> added{{"超级按钮_导入Access题库", QStringLiteral("导入Access题库")},
                                                       {"超级按钮_导入题库包", QStringLiteral("导入题库包")},
                                                       {"超级按钮_导出题库包", QStringLiteral("导出题库包")}};
    // These four rectangles are the designed controls that every added button must stay clear of.
    const QList<QRect> designed{label->geometry(), f.combo()->geometry(), f.button("超级按钮_批量添加")->geometry(),
                                f.button("超级按钮_批量添加_添加")->geometry()};
    QList<QRect> row;
    for (const auto& [name, text] : added) {
        QPushButton* b = f.button(name);
        QCOMPARE(b->parentWidget(), group);
        QCOMPARE(b->text(), text);
        QVERIFY(QRect(QPoint(), group->size()).contains(b->geometry()));
        // Each added button is checked against the designed controls and the buttons already
        // placed, which row collects as the loop goes on.
        for (const QRect& other : designed + row)
            QVERIFY2(!b->geometry().intersects(other), name);
        row << b->geometry();
    }
    // Equal top edges put the three added buttons in one row.
    QCOMPARE(row[0].top(), row[1].top());
    QCOMPARE(row[1].top(), row[2].top());

    // Drawn smaller on a small screen, their texts still fit.
    f.window->fitTo(QRect(0, 0, 748, 526));
    QVERIFY(f.window->scale() < 0.75);
    for (const auto& [name, text] : added) {
        QPushButton* b = f.button(name);
        QVERIFY2(b->fontMetrics().horizontalAdvance(text) + 8 <= b->width(), name);
    }
}

void TestPackageWindow::suggestedNames_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("name");
    // One subject names the file after itself, even when all is true; two are joined with 、; three
    // or more give the first two and the count; all with two or more subjects gives 全部科目; and /
    // and : become _.
    QTest::newRow("one") << QStringList{"数学"} << false << "数学.tkb";
    QTest::newRow("the one of a bank of one") << QStringList{"数学"} << true << "数学.tkb";
    QTest::newRow("two") << QStringList{"数学", "物理"} << false << "数学、物理.tkb";
    QTest::newRow("three") << QStringList{"数学", "物理", "化学"} << false << "数学、物理等3个科目.tkb";
    QTest::newRow("all") << QStringList{"数学", "物理"} << true << "全部科目.tkb";
    QTest::newRow("no file name may hold it") << QStringList{"高一/数学:上"} << false << "高一_数学_上.tkb";
}

void TestPackageWindow::suggestedNames()
{
    QFETCH(QStringList, chosen);
    QFETCH(bool, all);
    QFETCH(QString, name);
    QCOMPARE(bank::suggestedPackageName(chosen, all), name);
}

void TestPackageWindow::exportTakesTheChoice_data()
{
    QTest::addColumn<QString>("shown");    // the subject of the form's combo box
    QTest::addColumn<QStringList>("taps"); // rows of the chooser, or 全选; "取消" closes it
    QTest::addColumn<QString>("typed");    // the name given in the save dialog; empty: cancelled
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("written"); // the package's name; empty: none
    QTest::addColumn<QStringList>("subjects");
    // The suggested and written names follow the bank's subject order, not the tap order: in
    // "three of four", tapping 语文 then 数学 with 物理 shown gives 数学、语文等3个科目.
    QTest::newRow("the subject shown") << "物理" << QStringList() << "物理.tkb"
                                       << "物理.tkb"
                                       << "物理.tkb" << QStringList{"物理"};
    QTest::newRow("one more") << "物理" << QStringList{"数学"} << "数学、物理.tkb"
                              << "数学、物理.tkb"
                              << "数学、物理.tkb" << QStringList{"数学", "物理"};
    QTest::newRow("three of four") << "物理" << QStringList{"语文", "数学"} << "x.tkb"
                                   << "数学、语文等3个科目.tkb"
                                   << "x.tkb" << QStringList{"数学", "语文", "物理"};
    // A name typed without .tkb is written with it, so 分享 becomes 分享.tkb.
    QTest::newRow("all, typed without suffix") << "物理" << QStringList{"全选"} << "分享"
                                               << "全部科目.tkb"
                                               << "分享.tkb" << QStringList{"数学", "语文", "物理", "英语"};
    // The first 全选 ticks all four subjects, the second clears all of them, including the one
    // shown, and then 英语 alone is ticked.
    QTest::newRow("all cleared, then one") << "物理" << QStringList{"全选", "全选", "英语"} << "x.tkb"
                                           << "英语.tkb"
                                           << "x.tkb" << QStringList{"英语"};
    QTest::newRow("chooser cancelled") << "物理" << QStringList{"取消"} << "x.tkb" << QString() << QString()
                                       << QStringList();
    QTest::newRow("save cancelled") << "物理" << QStringList() << QString() << "物理.tkb" << QString() << QStringList();
}

void TestPackageWindow::exportTakesTheChoice()
{
    QFETCH(QString, shown);
    QFETCH(QStringList, taps);
    QFETCH(QString, typed);
    QFETCH(QString, suggested);
    QFETCH(QString, written);
    QFETCH(QStringList, subjects);
    PackageFixture f({{QStringLiteral("数学"), 2},
                      {QStringLiteral("语文"), 1},
                      {QStringLiteral("物理"), 1},
                      {QStringLiteral("英语"), 0}});
    // The output folder is removed when the test ends, so each data row starts with an empty
    // folder.
    QTemporaryDir out;
    // The chooser opens with only the combo box's subject ticked, which is why all four rows start
    // with 物理 shown.
    f.combo()->setCurrentIndex(f.combo()->findText(shown));
    // With typed empty, no file is queued, which the columns treat as a cancelled save dialog.
    if (!typed.isEmpty())
        dialogs::setNextFiles({out.filePath(typed)});
    bool chooserSeen = false;
    // The watch is armed before the click below, because the click does not return until the
    // chooser and the export have ended.
    whenModal(f.window.get(), QStringLiteral("窗口_导出题库包"), [&](QWidget* modal) {
        auto* chooser = qobject_cast<bank::SubjectChooser*>(modal);
        QVERIFY(chooser);
        chooserSeen = true;
        QCOMPARE(chooser->windowTitle(), QStringLiteral("导出题库包"));
        QCOMPARE(chooser->chosen(), QStringList{shown});
        // One of the four subjects is ticked, so the 全选 box starts partly checked.
        QCOMPARE(chooser->allBox()->checkState(), Qt::PartiallyChecked);
        auto* exportButton = child<QPushButton>(chooser, "超级按钮_导出");
        for (const QString& tap : taps) {
            if (tap == QStringLiteral("取消")) {
                child<QPushButton>(chooser, "超级按钮_取消")->click();
                // This returns from the lambda only; the chooser's own 取消 closes it, and whenModal
                // rejects it if it is still visible.
                return;
            }
            if (tap == QStringLiteral("全选")) {
                tapRow(chooser->allBox());
                // Ticked all, or cleared all (and 导出 is off until one is ticked).
                QVERIFY(chooser->allChosen() || chooser->chosen().isEmpty());
                // 导出 is enabled only while every subject is ticked, and is disabled while none is.
                QCOMPARE(exportButton->isEnabled(), chooser->allChosen());
                continue;
            }
            for (QCheckBox* box : chooser->subjectBoxes())
                if (box->text() == tap)
                    tapRow(box);
        }
        QTest::mouseClick(exportButton, Qt::LeftButton);
    });
    f.button("超级按钮_导出题库包")->click();
    QVERIFY(chooserSeen);

    // Exactly one save path is suggested once the chooser has been accepted, and none when it was
    // cancelled.
    const QStringList asked = dialogs::suggestedSavePaths();
    QCOMPARE(asked.size(), suggested.isEmpty() ? 0 : 1);
    if (!suggested.isEmpty())
        QCOMPARE(QFileInfo(asked.first()).fileName(), suggested);
    // With no package written, there is no message at all and the output folder stays empty.
    if (written.isEmpty()) {
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
        return;
    }
    QCOMPARE(packageSubjects(out.filePath(written)), subjects);
    const QList<dialogs::ShownMessage> shownBoxes = dialogs::shownMessages();
    QCOMPARE(shownBoxes.size(), 1);
    // Only the start of the message is checked here; the whole text goes into the failure output.
    QVERIFY2(shownBoxes[0].text.startsWith(QStringLiteral("导出执行情况：真")), qPrintable(shownBoxes[0].text));
    QCOMPARE(shownBoxes[0].title, QStringLiteral("提醒"));
    QCOMPARE(shownBoxes[0].style, int(dialogs::StyleInfo));
}

// 导入题库包 adds what the bank lacks, tells it, and shows the new subject
// and questions at once; a second time it adds nothing and says so.
void TestPackageWindow::importByTheButton()
{
    QTemporaryDir shared;
    const QString package = makePackage(shared.filePath(QStringLiteral("分享.tkb")),
                                        {{QStringLiteral("数学"), 2}, {QStringLiteral("物理"), 1}});
    QVERIFY(!package.isEmpty());
    // The window's bank already has 数学 with no questions, so the import must add 物理 and all three
    // questions while skipping the existing subject.
    PackageFixture f({{QStringLiteral("数学"), 0}});
    // The list is reloaded first, so the zero count is the list's real starting state.
    f.window->bankPage()->reloadQuestionList();
    QCOMPARE(f.window->bankPage()->rowCount(), 0);

    dialogs::setNextFiles({package});
    f.button("超级按钮_导入题库包")->click();
    QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    // One subject (物理) and three questions (数学01, 数学02, 物理01) are added, and the one subject that
    // was already there is counted.
    QCOMPARE(shown[0].text,
             QStringLiteral("导入执行情况：真\n已添加科目 1 个、题目 3 题（同名科目 1 个已有，未重复添加）"));
    QCOMPARE(shown[0].title, QStringLiteral("提醒"));
    QCOMPARE(shown[0].style, int(dialogs::StyleInfo));
    QCOMPARE(f.subjectRows(), (QStringList{"数学", "物理"}));
    QVERIFY(f.combo()->findText(QStringLiteral("物理")) >= 0);
    // No reload call comes between the import and this count, so the import itself refreshes the
    // question list.
    QCOMPARE(f.window->bankPage()->rowCount(), 3);

    dialogs::clearShownMessages();
    dialogs::setNextFiles({package});
    f.button("超级按钮_导入题库包")->click();
    shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    // The second run finds both subjects and all three questions already present, adds nothing,
    // and shows a warning instead of info.
    QCOMPARE(
        shown[0].text,
        QStringLiteral("导入执行情况：真\n已添加科目 0 个、题目 0 题（同名科目 2 个、相同题目 3 题已有，未重复添加）"));
    QCOMPARE(shown[0].style, int(dialogs::StyleWarning));
    QCOMPARE(f.window->bankPage()->rowCount(), 3);

    // The dialog cancelled: nothing.
    dialogs::clearShownMessages();
    // An empty file list stands for a cancelled open dialog: no message follows.
    dialogs::setNextFiles({});
    f.button("超级按钮_导入题库包")->click();
    QCOMPARE(shownTexts(), QStringList());
}

void TestPackageWindow::cancelLeavesEverythingAsItWas_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::newRow("import") << false;
    QTest::newRow("export") << true;
}

// 取消 in the progress dialog stops the work at its report, the dialog
// stays until the work has ended, and the bank, its pictures and the
// package's folder are as they were.
void TestPackageWindow::cancelLeavesEverythingAsItWas()
{
    QFETCH(bool, exporting);
    QTemporaryDir shared;
    const QString package = makePackage(shared.filePath(QStringLiteral("分享.tkb")), {{QStringLiteral("物理"), 3}});
    QVERIFY(!package.isEmpty());
    PackageFixture f({{QStringLiteral("数学"), 2}});
    // These snapshots cover the run folder's files with their sizes, the package's folder and the
    // bank's raw bytes, so any write shows up below.
    const QStringList filesBefore = filesUnder(f.run.runDir());
    const QStringList sharedBefore = filesUnder(shared.path());
    const QByteArray bankBefore = bytesOf(f.run.dbPath());

    // This is set for this test only; init resets it before the next one.
    workprogress::setHoldFirstReport(true);
    bool cancelled = false;
    whenModal(f.window.get(), QStringLiteral("窗口_进度"), [&](QWidget* dialog) {
        QCOMPARE(dialog->windowTitle(), exporting ? QStringLiteral("导出题库包") : QStringLiteral("导入题库包"));
        auto* label = child<QLabel>(dialog, "标签_进度");
        QCOMPARE(label->text(), exporting ? QStringLiteral("正在导出题目……") : QStringLiteral("正在导入题目……"));
        auto* cancel = child<QPushButton>(dialog, "超级按钮_取消");
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Right after 取消, the button is disabled and the label changes while the dialog is still
        // open.
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(label->text(), QStringLiteral("正在取消……"));
        cancelled = true;
    });
    if (exporting) {
        // A second watch accepts the chooser as it opens; each watch polls on its own timer and
        // reacts only to its own dialog name.
        whenModal(f.window.get(), QStringLiteral("窗口_导出题库包"),
                  [](QWidget* chooser) { child<QPushButton>(chooser, "超级按钮_导出")->click(); });
        // The export target lies in the shared folder, so a partly written package would show up
        // in the sharedBefore comparison.
        dialogs::setNextFiles({shared.filePath(QStringLiteral("数学.tkb"))});
        f.button("超级按钮_导出题库包")->click();
    } else {
        dialogs::setNextFiles({package});
        f.button("超级按钮_导入题库包")->click();
    }
    QVERIFY(cancelled);
    // Once the click returns, no work is running and no modal is left.
    QVERIFY(!workprogress::isRunning());
    QVERIFY(!QApplication::activeModalWidget());

    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, exporting ? QStringLiteral("导出已取消。\n没有导出题库包。")
                                      : QStringLiteral("导入已取消。\n没有导入任何题目。"));
    QCOMPARE(shown[0].style, int(dialogs::StyleWarning));
    // The whole database file must be byte-identical, not just its rows.
    QCOMPARE(bytesOf(f.run.dbPath()), bankBefore);
    QCOMPARE(filesUnder(f.run.runDir()), filesBefore);
    QCOMPARE(filesUnder(shared.path()), sharedBefore);
}

void TestPackageWindow::quickWorkShowsNoDialog()
{
    // However slow the machine, this work ends before the dialog's moment.
    workprogress::setShowDelay(60000);
    // Installed on the application, the filter sees every Show event; it returns false, so events
    // still reach their widgets.
    struct ShowWatch : QObject {
        bool seen = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("窗口_进度"))
                seen = true;
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    QList<bool> answers;
    bool runningInside = false;
    workprogress::run(QStringLiteral("导入题库包"), QStringLiteral("正在导入题目……"),
                      [&](const workprogress::Report& report) {
                          runningInside = workprogress::isRunning();
                          // Reports go from 0 through 3 of 3, and the test expects each of the
                          // four calls to answer true.
                          for (int i = 0; i <= 3; ++i)
                              answers << report(i, 3);
                      });
    qApp->removeEventFilter(&watch);
    QVERIFY(!watch.seen);
    QCOMPARE(answers, (QList<bool>{true, true, true, true}));
    // isRunning is true inside the work and false once run has returned.
    QVERIFY(runningInside);
    QVERIFY(!workprogress::isRunning());
}

void TestPackageWindow::packageFromOutside_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: imported") << true;
    QTest::newRow("no: nothing") << false;
}

void TestPackageWindow::packageFromOutside()
{
    QFETCH(bool, yes);
    QTemporaryDir shared;
    const QString package = makePackage(shared.filePath(QStringLiteral("分享.tkb")), {{QStringLiteral("物理"), 2}});
    QVERIFY(!package.isEmpty());
    PackageFixture f({{QStringLiteral("数学"), 1}});
    const QByteArray bankBefore = bytesOf(f.run.dbPath());

    // One answer is queued for the yes/no question that opening the package asks.
    dialogs::setNextAnswers({yes ? dialogs::AnswerYes : dialogs::AnswerNo});
    f.window->openBankPackage(package);
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    // With no, only the question is shown; with yes, the import's result follows it.
    QCOMPARE(shown.size(), yes ? 2 : 1);
    QCOMPARE(shown[0].text, bank::importQuestion(package));
    QCOMPARE(shown[0].title, QStringLiteral("提醒"));
    QCOMPARE(shown[0].style, int(dialogs::StyleYesNo));
    if (yes) {
        QCOMPARE(shown[1].text, QStringLiteral("导入执行情况：真\n已添加科目 1 个、题目 2 题"));
        QCOMPARE(f.subjectRows(), (QStringList{"数学", "物理"}));
        QVERIFY(f.combo()->findText(QStringLiteral("物理")) >= 0);
        // Three rows: 数学01 from the bank, plus 物理01 and 物理02 from the package.
        QCOMPARE(f.window->bankPage()->rowCount(), 3);
    } else {
        // Answering no leaves the database file byte-identical.
        QCOMPARE(bytesOf(f.run.dbPath()), bankBefore);
    }
}

void TestPackageWindow::packageFromOutsideWaits_data()
{
    QTest::addColumn<bool>("drawing");
    QTest::newRow("a box open") << false;
    QTest::newRow("a draw under way") << true;
}

// Never over a box, the question or a draw: the packages wait, and are
// asked about one after the other once it has ended, each once.
void TestPackageWindow::packageFromOutsideWaits()
{
    QFETCH(bool, drawing);
    QTemporaryDir shared;
    const QString first = makePackage(shared.filePath(QStringLiteral("一.tkb")), {{QStringLiteral("物理"), 1}});
    const QString second = makePackage(shared.filePath(QStringLiteral("二.tkb")), {{QStringLiteral("化学"), 1}});
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    PackageFixture f({{QStringLiteral("数学"), 3}});
    // Two answers, one for each distinct package; the third call opens first again and must not be
    // asked a second time.
    dialogs::setNextAnswers({dialogs::AnswerNo, dialogs::AnswerNo});
    const auto openBoth = [&] {
        f.window->openBankPackage(first);
        f.window->openBankPackage(second);
        f.window->openBankPackage(first);
    };

    if (drawing) {
        DrawPage* page = f.window->drawPage();
        page->enter();
        bool opened = false;
        bool askedDuringDraw = false;
        // The packages are opened on the first numberShown, while the draw is going; any message
        // seen at a later numberShown counts as asked during the draw.
        connect(page, &DrawPage::numberShown, this, [&] {
            if (!opened) {
                opened = true;
                openBoth();
            }
            askedDuringDraw = askedDuringDraw || !dialogs::shownMessages().isEmpty();
        });
        page->startDraw();
        QVERIFY(opened);
        QVERIFY(!askedDuringDraw);
        // startDraw has returned with the draw over, and only then may the questions come.
        QVERIFY(!page->isDrawing());
    } else {
        // The box stays modal until the end of this block, where it is destroyed, and that lets
        // the waiting questions go ahead.
        QDialog box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &box);
        openBoth();
        QTest::qWait(600); // a few of the checks go by
        QCOMPARE(shownTexts(), QStringList());
    }
    // QTRY polls until both questions have been shown, in the order the packages were first
    // opened.
    QTRY_COMPARE(shownTexts(), (QStringList{bank::importQuestion(first), bank::importQuestion(second)}));
    // After another wait there are still only two messages, so the repeated open of first was not
    // queued again.
    QTest::qWait(600);
    QCOMPARE(dialogs::shownMessages().size(), 2);
}

// A second double-click on the package being imported asks nothing more.
void TestPackageWindow::samePackageAgainWhileImported()
{
    QTemporaryDir shared;
    const QString package = makePackage(shared.filePath(QStringLiteral("分享.tkb")), {{QStringLiteral("物理"), 1}});
    QVERIFY(!package.isEmpty());
    PackageFixture f({{QStringLiteral("数学"), 1}});
    workprogress::setHoldFirstReport(true);
    bool again = false;
    // While the import's progress dialog is up, the same package is opened once more, then 取消 ends
    // the import.
    whenModal(f.window.get(), QStringLiteral("窗口_进度"), [&](QWidget* dialog) {
        f.window->openBankPackage(package);
        again = true;
        child<QPushButton>(dialog, "超级按钮_取消")->click();
    });
    // The single Yes answer is for the first open; the open made inside the progress dialog must
    // not ask.
    dialogs::setNextAnswers({dialogs::AnswerYes});
    f.window->openBankPackage(package);
    QVERIFY(again);
    QTest::qWait(600); // a few of the checks go by
    // Only the first question and the cancel message appear, even after the wait, so the second
    // open was neither asked nor kept for later.
    QCOMPARE(shownTexts(),
             (QStringList{bank::importQuestion(package), QStringLiteral("导入已取消。\n没有导入任何题目。")}));
}

// QTEST_MAIN provides main with a QApplication; the .moc include after it is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPackageWindow)
#include "tst_packagewindow.moc"
