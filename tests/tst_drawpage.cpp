// The Draw page: the pool and its count line, the draw with a fixed seed,
// Restore and subject changes inside a running draw, viewing the drawn
// question, and the clicker's keys.

#include "TestSupport.h"

#include "base/AppState.h"
#include "db/Database.h"
#include "draw/DrawPage.h"
#include "draw/DrawRecord.h"
#include "draw/RandomSource.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "floating/DrawCard.h"
#include "floating/FloatingButton.h"
#include "shell/FloatingDraw.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
struct DrawFixture {
    TestRun run;
    ManualClock clock;
    std::unique_ptr<MainWindow> window;

    DrawFixture()
    {
        Clock::install(&clock);
        window = run.makeWindow();
    }

    void addSubject(const QString& name)
    {
        QVERIFY(run.exec(QStringLiteral("insert into kemu (name) values ('%1')").arg(db::quoted(name))));
    }
    // count questions numbered 1..count, the first `used` of them drawn
    // already; each with a picture whose width tells it apart (100 + number).
    void addQuestions(const QString& subject, int count, int used = 0)
    {
        for (int i = 1; i <= count; ++i) {
            const QString number = QString::number(i).rightJustified(2, u'0');
            addQuestion(subject, number, i <= used, QSize(100 + i, 50));
        }
    }
    void addQuestion(const QString& subject, const QString& number, bool used, const QSize& pictureSize)
    {
        const QString label = subject + number;
        const QString stored = QStringLiteral("题库\\") + label + QStringLiteral("_%1.jpg").arg(pictureSize.width());
        run.makePicture(QString(stored).replace(u'\\', u'/'), pictureSize);
        QVERIFY(run.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing,keyong) values "
                                        "('%1','%2','%3','%4',%5)")
                             .arg(db::quoted(subject), db::quoted(label), number, db::quoted(stored),
                                  used ? QStringLiteral("true") : QStringLiteral("false"))));
    }
    // The seed the next draw takes is the tick count: 1 gives the
    // generator's first output 41, so with n available entry 41 % n + 1 wins.
    void fixSeed()
    {
        clock.setTickCount(1);
        randomSource().setSeedOffset(0);
    }
    void enterPage() { QTest::mouseClick(window->homePage()->drawButton(), Qt::LeftButton); }

    DrawPage* page() const { return window->drawPage(); }
    QPushButton* start() const { return child<QPushButton>(window.get(), "超级按钮_开始抽题"); }
    QPushButton* view() const { return child<QPushButton>(window.get(), "超级按钮_查看题目"); }
    QPushButton* restore() const { return child<QPushButton>(window.get(), "超级按钮_复原"); }
    QLabel* number() const { return child<QLabel>(window.get(), "透明标签_题号"); }
    QString countLine() const { return child<QLabel>(window.get(), "标签_可用题数")->text(); }
    QComboBox* subjects() const { return window->drawPage()->subjectCombo(); }
    QList<QStringList> usedRows()
    {
        return run.rows(QStringLiteral("select ID, usetime from tiku where keyong order by ID"));
    }
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs body once the modal viewer is up (inside its exec).
void whenViewerOpens(QObject* context, std::function<void(ViewerWindow*)> body)
{
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, body] {
        if (auto* viewer = qobject_cast<ViewerWindow*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            body(viewer);
        }
    });
    poll->start();
}
} // namespace

class TestDrawPage : public QObject {
    Q_OBJECT
private slots:
    void countLine_data();
    void countLine();
    void failedQueryEmptiesThePool();
    void drawAndView_data();
    void drawAndView();
    void restoreDuringDraw_data();
    void restoreDuringDraw();
    void viewerGetsThePictureDecodedDuringTheDraw();
    void subjectChangeDuringDraw_data();
    void subjectChangeDuringDraw();
    void startWhileTheViewerClosesDoesNotDraw();
    void viewIsOffWhileTheNextDrawRuns();
    void unmarkedQuestionIsToldAfterTheViewer_data();
    void unmarkedQuestionIsToldAfterTheViewer();
    void clickerKeyTakesTheNextStep_data();
    void clickerKeyTakesTheNextStep();
    void keysThatTakeNoStep_data();
    void keysThatTakeNoStep();
    void heldKeyTakesOneStep_data();
    void heldKeyTakesOneStep();
    void drawFromOutside_data();
    void drawFromOutside();
    void outsideDrawGivesWayOnceItsQuestionCloses();
    void nothingLeftIsANoticeNotAWindow_data();
    void nothingLeftIsANoticeNotAWindow();
    void floatingButtonDrawsWithoutTheWindow();
    void floatingMenuListsWhatIsLeft();
    void recordOfEachDraw_data();
    void recordOfEachDraw();
    void recordThatCannotBeWrittenIsToldAfter_data();
    void recordThatCannotBeWrittenIsToldAfter();
};

namespace {
// The record's lines after the column names.
QStringList recordLines()
{
    QFile file(drawrecord::path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

// Draws with the Start button and views the question, closing it with Esc;
// false when the viewer did not open.
bool drawAndShow(DrawFixture& f, QObject* context)
{
    QTest::mouseClick(f.start(), Qt::LeftButton);
    bool opened = false;
    whenViewerOpens(context, [&opened](ViewerWindow* viewer) {
        opened = true;
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    QTest::mouseClick(f.view(), Qt::LeftButton);
    return opened;
}
} // namespace

void TestDrawPage::countLine_data()
{
    QTest::addColumn<QString>("subject"); // null: no subject at all
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("line");
    QTest::newRow("mixed") << QStringLiteral("语文") << 12 << 2 << QStringLiteral("共12题，可用10题！");
    QTest::newRow("exhausted") << QStringLiteral("语文") << 12 << 12 << QStringLiteral("共12题，可用0题！");
    QTest::newRow("no questions") << QStringLiteral("语文") << 0 << 0 << QStringLiteral("该科目暂无可用题目！");
    QTest::newRow("no subject") << QString() << 0 << 0 << QStringLiteral("该科目暂无可用题目！");
    QTest::newRow("quote in the name") << QStringLiteral("O'Neil") << 3 << 0 << QStringLiteral("共3题，可用3题！");
}

void TestDrawPage::countLine()
{
    QFETCH(QString, subject);
    QFETCH(int, total);
    QFETCH(int, used);
    QFETCH(QString, line);
    DrawFixture f;
    if (!subject.isNull()) {
        f.addSubject(subject);
        f.addQuestions(subject, total, used);
    }
    f.enterPage();

    QCOMPARE(f.window->currentPage(), int(DrawPageIndex));
    QCOMPARE(f.countLine(), line);
    QCOMPARE(f.page()->availableCount(), total - used);
    QCOMPARE(f.start()->isEnabled(), total - used > 0);
    QVERIFY(!f.view()->isEnabled());
    QVERIFY(f.number()->isHidden());
    // The page leaves the connection open until the next closeAll.
    QVERIFY(db::connection().isOpen());
}

void TestDrawPage::failedQueryEmptiesThePool()
{
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 3);
    f.enterPage();
    QCOMPARE(f.page()->availableCount(), 3);

    // Without the table the query fails: nothing of the old pool may stay drawable.
    QVERIFY(f.run.exec(QStringLiteral("alter table tiku rename to tiku_gone")));
    f.subjects()->activated(0);
    QCOMPARE(f.countLine(), QStringLiteral("共-1题，可用0题！"));
    QCOMPARE(f.page()->availableCount(), 0);
    QVERIFY(!f.start()->isEnabled());
    QVERIFY(!f.view()->isEnabled());
}

void TestDrawPage::drawAndView_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("drawnId");
    // With 5 entries 41 % 5 + 1 = 2: the second question, whose label it
    // shares with the first; the second is the one shown and marked.
    QTest::newRow("5 available, shared label")
        << 5 << false << QStringLiteral("01号题") << QStringLiteral("语文01") << 2;
    // 41 % 120 + 1 = 42: three digits, so no label of the list matches.
    QTest::newRow("120 available") << 120 << false << QStringLiteral("042号题") << QStringLiteral("语文042") << 42;
    QTest::newRow("repeated drawing") << 5 << true << QStringLiteral("01号题") << QStringLiteral("语文01") << 2;
}

void TestDrawPage::drawAndView()
{
    QFETCH(int, count);
    QFETCH(bool, repeat);
    QFETCH(QString, shown);
    QFETCH(QString, label);
    QFETCH(int, drawnId);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    for (int i = 1; i <= count; ++i) {
        const int number = i == 2 && count == 5 ? 1 : i; // 5 questions: the second repeats 01
        f.addQuestion(QStringLiteral("语文"), QString::number(number).rightJustified(2, u'0'), false,
                      QSize(100 + i, 50));
    }
    QVERIFY(f.run.exec(QStringLiteral("update config set chongfu=%1").arg(repeat ? "true" : "false")));
    f.window->loadConfig();
    f.enterPage();
    f.fixSeed();

    QTest::mouseClick(f.start(), Qt::LeftButton);
    QCOMPARE(f.number()->text(), shown);
    QVERIFY(!f.number()->isHidden());
    QCOMPARE(f.number()->font().pointSize(), 86);
    QCOMPARE(f.page()->drawnLabel(), label);
    QVERIFY(f.view()->isEnabled());
    QVERIFY(!f.start()->isEnabled()); // until Restore, a subject change or the viewer's closing

    QSize pictureShown;
    whenViewerOpens(this, [&pictureShown](ViewerWindow* viewer) {
        pictureShown = viewer->pictureBox()->naturalSize();
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    QTest::mouseClick(f.view(), Qt::LeftButton);

    QCOMPARE(pictureShown, QSize(100 + drawnId, 50));
    if (repeat) {
        QVERIFY(f.usedRows().isEmpty());
        QCOMPARE(f.countLine(), QStringLiteral("共%1题，可用%1题！").arg(count));
    } else {
        QCOMPARE(f.usedRows(),
                 (QList<QStringList>{{QString::number(drawnId), QStringLiteral("2024年3月5日14时7分9秒")}}));
        QCOMPARE(f.countLine(), QStringLiteral("共%1题，可用%2题！").arg(count).arg(count - 1));
    }
    QVERIFY(f.number()->isHidden());
    QVERIFY(!f.view()->isEnabled());
    QVERIFY(f.start()->isEnabled());
}

void TestDrawPage::restoreDuringDraw_data()
{
    QTest::addColumn<int>("pointSize"); // Restore is pressed once the label has this size
    // At 72 points the numbers are running; the loop sees the flag. At 86
    // the pulse has begun, and only the draw's last check can see it.
    QTest::newRow("during the numbers") << 72;
    QTest::newRow("during the pulse") << 86;
}

void TestDrawPage::restoreDuringDraw()
{
    QFETCH(int, pointSize);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 5);
    f.enterPage();
    f.fixSeed();

    bool restored = false;
    bool startEnabledInside = true;
    bool secondDrawStarted = true;
    auto* poll = new QTimer(this);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, this, [&, poll] {
        if (restored || f.number()->isHidden() || f.number()->text().isEmpty() ||
            f.number()->font().pointSize() != pointSize)
            return;
        restored = true;
        poll->stop();
        QTest::mouseClick(f.restore(), Qt::LeftButton);
        // The pool has questions, but the first draw is still in its pauses.
        startEnabledInside = f.start()->isEnabled();
        const QString before = f.page()->drawnLabel();
        f.page()->startDraw();
        secondDrawStarted = f.page()->drawnLabel() != before;
    });
    poll->start();
    QTest::mouseClick(f.start(), Qt::LeftButton);
    delete poll;

    QVERIFY(restored);
    QVERIFY(!startEnabledInside);
    QVERIFY(!secondDrawStarted);
    QVERIFY(f.number()->isHidden());
    QVERIFY(!f.view()->isEnabled());
    QCOMPARE(f.page()->drawnLabel(), QStringLiteral("语文02"));
    QVERIFY(f.start()->isEnabled()); // the draw's end lets the rebuilt pool be drawn from
    QVERIFY(!f.page()->isDrawing());
    QVERIFY(f.page()->prefetchedPath().isEmpty());
}

void TestDrawPage::viewerGetsThePictureDecodedDuringTheDraw()
{
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 5);
    f.enterPage();
    QVERIFY(f.page()->prefetchedPath().isEmpty());

    // Tick 1 draws the second question; its picture is decoded ahead.
    f.fixSeed();
    QTest::mouseClick(f.start(), Qt::LeftButton);
    QCOMPARE(f.page()->prefetchedPath(), QDir(f.run.runDir()).filePath(QStringLiteral("题库/语文02_102.jpg")));
    QTest::mouseClick(f.restore(), Qt::LeftButton);
    QVERIFY(f.page()->prefetchedPath().isEmpty());

    // Tick 2 draws the first: the viewer shows it, not the one drawn before.
    f.clock.setTickCount(2);
    randomSource().setSeedOffset(0);
    QTest::mouseClick(f.start(), Qt::LeftButton);
    QCOMPARE(f.page()->drawnLabel(), QStringLiteral("语文01"));
    QCOMPARE(f.page()->prefetchedPath(), QDir(f.run.runDir()).filePath(QStringLiteral("题库/语文01_101.jpg")));
    QSize pictureShown;
    whenViewerOpens(this, [&pictureShown](ViewerWindow* viewer) {
        pictureShown = viewer->pictureBox()->naturalSize();
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    QTest::mouseClick(f.view(), Qt::LeftButton);
    QCOMPARE(pictureShown, QSize(101, 50));
    QVERIFY(f.page()->prefetchedPath().isEmpty());
}

void TestDrawPage::subjectChangeDuringDraw_data()
{
    QTest::addColumn<int>("otherUsed"); // of the other subject's 3 questions
    QTest::addColumn<QString>("line");
    QTest::newRow("other subject available") << 0 << QStringLiteral("共3题，可用3题！");
    QTest::newRow("other subject used up") << 3 << QStringLiteral("共3题，可用0题！");
}

void TestDrawPage::subjectChangeDuringDraw()
{
    QFETCH(int, otherUsed);
    QFETCH(QString, line);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addSubject(QStringLiteral("数学"));
    f.addQuestions(QStringLiteral("语文"), 5);
    f.addQuestions(QStringLiteral("数学"), 3, otherUsed);
    f.enterPage();
    QCOMPARE(f.subjects()->currentText(), QStringLiteral("语文"));
    f.fixSeed();

    bool startEnabledInside = true;
    QTimer::singleShot(30, this, [&] {
        QTest::keyClick(f.subjects(), Qt::Key_Down);
        startEnabledInside = f.start()->isEnabled();
    });
    QTest::mouseClick(f.start(), Qt::LeftButton);

    QVERIFY(!startEnabledInside);
    QCOMPARE(f.subjects()->currentText(), QStringLiteral("数学"));
    QCOMPARE(f.countLine(), line);
    QCOMPARE(f.page()->availableCount(), 3 - otherUsed);
    // The drawn number and subject are those taken when the draw began.
    QCOMPARE(f.page()->drawnLabel(), QStringLiteral("语文02"));
    QCOMPARE(f.number()->text(), QStringLiteral("02号题"));
    QVERIFY(f.view()->isEnabled());
    QCOMPARE(f.start()->isEnabled(), otherUsed < 3);
    // The drawn picture stays decoded for View, as the number stays.
    QCOMPARE(f.page()->prefetchedPath(), QDir(f.run.runDir()).filePath(QStringLiteral("题库/语文02_102.jpg")));
}

void TestDrawPage::startWhileTheViewerClosesDoesNotDraw()
{
    // Closing the viewer rebuilds the pool, which enables Start, and then
    // pauses in restoreDraw before rebuilding again. A click on Start in that
    // pause would run a draw whose result the second rebuild wipes.
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 5);
    f.enterPage();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.fixSeed();
    QTest::mouseClick(f.start(), Qt::LeftButton);
    QVERIFY(f.view()->isEnabled());
    // Clicks go through the window system, which holds them back from a
    // window under a modal one, as it does for a user's.
    const QPoint startAt = f.start()->mapTo(f.window.get(), f.start()->rect().center());
    auto clickStart = [&f, startAt] { QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, startAt); };

    bool inPause = false;
    bool startEnabledInPause = false;
    bool drewInPause = true;
    whenViewerOpens(this, [&](ViewerWindow* viewer) {
        // The first event handled after Esc is the one inside restoreDraw's pause.
        QTimer::singleShot(0, this, [&] {
            inPause = f.page()->stopFlag();
            startEnabledInPause = f.start()->isEnabled();
            clickStart();
            drewInPause = f.page()->isDrawing() || !f.number()->isHidden();
        });
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    QTest::mouseClick(f.view(), Qt::LeftButton);

    QVERIFY(inPause);
    QVERIFY(startEnabledInPause);
    QVERIFY(!drewInPause);
    QVERIFY(f.number()->isHidden());
    QCOMPARE(f.countLine(), QStringLiteral("共5题，可用4题！"));

    // Once the viewer is gone the same click draws.
    QVERIFY(f.start()->isEnabled());
    clickStart();
    QVERIFY(!f.number()->isHidden());
    QVERIFY(f.view()->isEnabled());
}

void TestDrawPage::viewIsOffWhileTheNextDrawRuns()
{
    // A subject change during a draw leaves View on for the drawn question
    // and Start on for the new subject's pool.
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addSubject(QStringLiteral("数学"));
    f.addQuestions(QStringLiteral("语文"), 5);
    f.addQuestions(QStringLiteral("数学"), 3);
    f.enterPage();
    f.fixSeed();
    QTimer::singleShot(30, this, [&f] { QTest::keyClick(f.subjects(), Qt::Key_Down); });
    QTest::mouseClick(f.start(), Qt::LeftButton);
    QVERIFY(f.view()->isEnabled());
    QVERIFY(f.start()->isEnabled());

    bool sawDraw = false;
    bool viewOnInDraw = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!f.page()->isDrawing())
            return;
        sawDraw = true;
        viewOnInDraw = viewOnInDraw || f.view()->isEnabled();
    });
    poll.start();
    QTest::mouseClick(f.start(), Qt::LeftButton);
    poll.stop();

    QVERIFY(sawDraw);
    QVERIFY(!viewOnInDraw);
    QCOMPARE(f.page()->drawnLabel(), QStringLiteral("数学03")); // 41 % 3 + 1
    QVERIFY(f.view()->isEnabled());
}

void TestDrawPage::unmarkedQuestionIsToldAfterTheViewer_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("table refuses the write") << false;
    QTest::newRow("another program holds the file") << true;
}

void TestDrawPage::unmarkedQuestionIsToldAfterTheViewer()
{
    QFETCH(bool, held);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 3);
    if (!held)
        QVERIFY(f.run.exec(
            QStringLiteral("create trigger refuse before update on tiku begin select raise(abort, 'disk full'); end")));
    f.enterPage();
    f.fixSeed();
    QTest::mouseClick(f.start(), Qt::LeftButton);

    std::unique_ptr<DatabaseHolder> holder;
    if (held) {
        holder = std::make_unique<DatabaseHolder>(f.run.dbPath(), "IMMEDIATE");
        QVERIFY(holder->isHolding());
    }
    dialogs::clearShownMessages();
    bool shownAtOnce = false;
    qsizetype messagesWhileShown = -1;
    whenViewerOpens(this, [&](ViewerWindow* viewer) {
        // The question is in front of the class with nothing before it.
        shownAtOnce = true;
        messagesWhileShown = dialogs::shownMessages().size();
        holder.reset();
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    QTest::mouseClick(f.view(), Qt::LeftButton);
    QVERIFY(shownAtOnce);
    QCOMPARE(messagesWhileShown, 0);
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("本题未能标记为已抽，仍可再次抽到！"));
    QCOMPARE(shown[0].title, QStringLiteral("提醒"));
    // Still drawable.
    QVERIFY(f.usedRows().isEmpty());
    QCOMPARE(f.countLine(), QStringLiteral("共3题，可用3题！"));
    QVERIFY(f.start()->isEnabled());
}

void TestDrawPage::clickerKeyTakesTheNextStep_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("focus"); // the control the key is sent to
    const QString combo = QStringLiteral("组合框_科目");
    const Qt::KeyboardModifiers none;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << combo;
    QTest::newRow("Right") << int(Qt::Key_Right) << none << combo;
    // Space would press 复原 itself, and restore instead of drawing or viewing.
    QTest::newRow("Space on 复原") << int(Qt::Key_Space) << none << QStringLiteral("超级按钮_复原");
    QTest::newRow("Return on ←返回") << int(Qt::Key_Return) << none << QStringLiteral("超级按钮_返回");
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << combo;
    QTest::newRow("F5") << int(Qt::Key_F5) << none << combo;
    QTest::newRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier) << combo;
}

void TestDrawPage::clickerKeyTakesTheNextStep()
{
    // Two subjects: a PageDown that reached the subject list would change the
    // subject.
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, focus);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addSubject(QStringLiteral("数学"));
    f.addQuestions(QStringLiteral("语文"), 5);
    f.addQuestions(QStringLiteral("数学"), 3);
    f.enterPage();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto* target = f.window->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    const auto press = [&] { QTest::keyClick(target, Qt::Key(key), modifiers); };
    f.fixSeed();

    // The first press draws; the same key while the numbers roll does nothing.
    bool pressedInDraw = false;
    QString subjectInDraw;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (pressedInDraw || !f.page()->isDrawing())
            return;
        pressedInDraw = true;
        press();
        subjectInDraw = f.subjects()->currentText();
    });
    poll.start();
    press();
    poll.stop();
    QVERIFY(pressedInDraw);
    QCOMPARE(subjectInDraw, QStringLiteral("语文"));
    QCOMPARE(f.page()->drawnLabel(), QStringLiteral("语文02"));
    QCOMPARE(f.number()->text(), QStringLiteral("02号题"));
    QVERIFY(f.view()->isEnabled());
    QVERIFY(!f.start()->isEnabled());

    // The second shows the drawn question; PageUp closes it without asking.
    dialogs::clearShownMessages();
    QSize pictureShown;
    whenViewerOpens(this, [&pictureShown](ViewerWindow* viewer) {
        pictureShown = viewer->pictureBox()->naturalSize();
        QTest::keyClick(viewer, Qt::Key_PageUp);
    });
    press();
    QCOMPARE(pictureShown, QSize(102, 50));
    QVERIFY(dialogs::shownMessages().isEmpty());
    QCOMPARE(f.usedRows(), (QList<QStringList>{{QStringLiteral("2"), QStringLiteral("2024年3月5日14时7分9秒")}}));
    QCOMPARE(f.countLine(), QStringLiteral("共5题，可用4题！"));
    QCOMPARE(f.subjects()->currentText(), QStringLiteral("语文"));
    QCOMPARE(f.window->currentPage(), int(DrawPageIndex));
    QVERIFY(f.number()->isHidden());
    QVERIFY(f.start()->isEnabled());
}

void TestDrawPage::keysThatTakeNoStep_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("drawn"); // a draw has ended: View is on
    // A held key: one press must not both draw and open the question.
    QTest::newRow("auto-repeat") << QStringLiteral("repeat") << false;
    QTest::newRow("auto-repeat after a draw") << QStringLiteral("repeat") << true;
    QTest::newRow("Ctrl+PageDown") << QStringLiteral("ctrl") << false;
    QTest::newRow("Ctrl+PageDown after a draw") << QStringLiteral("ctrl") << true;
    // The open list takes the key itself.
    QTest::newRow("subject list open") << QStringLiteral("popup") << false;
    QTest::newRow("on the Home page") << QStringLiteral("home") << false;
    // With neither step to take the key still stays from the subject list.
    QTest::newRow("subject used up") << QStringLiteral("used up") << false;
    // The clicker's back key has no step here, and must not choose the
    // previous subject: also not as the repeat of the PageUp held to close
    // the question.
    QTest::newRow("PageUp") << QStringLiteral("back") << false;
    QTest::newRow("PageUp held on after the viewer") << QStringLiteral("back repeat") << true;
}

void TestDrawPage::keysThatTakeNoStep()
{
    QFETCH(QString, when);
    QFETCH(bool, drawn);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addSubject(QStringLiteral("数学"));
    f.addQuestions(QStringLiteral("语文"), 5, when == QLatin1String("used up") ? 5 : 0);
    f.addQuestions(QStringLiteral("数学"), 3);
    f.enterPage();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const bool back = when.startsWith(QLatin1String("back"));
    if (back) // a subject the list would go back from
        f.subjects()->setCurrentIndex(1);
    const QString subject = f.subjects()->currentText();
    f.fixSeed();
    if (drawn) {
        QTest::mouseClick(f.start(), Qt::LeftButton);
        QVERIFY(f.view()->isEnabled());
    }
    const QString label = f.page()->drawnLabel();
    const bool startOn = f.start()->isEnabled();
    const QList<QStringList> used = f.usedRows();

    // The subject list itself would move on PageDown, with Ctrl too.
    QWidget* target = when == QLatin1String("ctrl") ? static_cast<QWidget*>(f.restore()) : f.subjects();
    QAbstractItemView* list = nullptr;
    if (when == QLatin1String("popup")) {
        f.subjects()->showPopup();
        QVERIFY(QApplication::activePopupWidget());
        list = f.subjects()->view();
        QCOMPARE(list->currentIndex().row(), 0);
        target = list;
    } else if (when == QLatin1String("home")) {
        f.window->goHome();
        target = f.window->homePage()->drawButton();
    }
    QObject guard; // a viewer opened by mistake is closed, not waited on
    bool viewerOpened = false;
    whenViewerOpens(&guard, [&viewerOpened](ViewerWindow* viewer) {
        viewerOpened = true;
        viewer->reject();
    });
    QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_PageUp : Qt::Key_PageDown,
                    when == QLatin1String("ctrl") ? Qt::ControlModifier : Qt::NoModifier, QString(),
                    when.endsWith(QLatin1String("repeat")));
    QApplication::sendEvent(target, &press);

    if (list) {
        QCOMPARE(list->currentIndex().row(), 1);
        f.subjects()->hidePopup();
    }
    QVERIFY(!viewerOpened);
    QVERIFY(!f.page()->isDrawing());
    QCOMPARE(f.page()->drawnLabel(), label);
    QCOMPARE(f.number()->isHidden(), !drawn);
    QCOMPARE(f.view()->isEnabled(), drawn);
    QCOMPARE(f.start()->isEnabled(), startOn);
    QCOMPARE(f.subjects()->currentText(), subject);
    QCOMPARE(f.usedRows(), used);
}

namespace {
void sendPageDown(QWidget* to, QEvent::Type type, quint64 time, bool flagged = false)
{
    QKeyEvent event(type, Qt::Key_PageDown, Qt::NoModifier, QString(), flagged);
    event.setTimestamp(time);
    QApplication::sendEvent(to, &event);
}
} // namespace

void TestDrawPage::heldKeyTakesOneStep_data()
{
    QTest::addColumn<QString>("pressedOn"); // what the held key's first press went to
    QTest::addColumn<bool>("flagged");      // repeats as Qt flags them, or as X11 sends them
    QTest::addColumn<int>("drawsHeld");     // 开始抽题 and 查看题目 clicked while held
    QTest::addColumn<int>("viewsHeld");
    QTest::addColumn<int>("drawsAfter"); // … and once more after one further press
    QTest::addColumn<int>("viewsAfter");
    // The X server repeats a held key as release+press pairs with one time,
    // which Qt mostly leaves unflagged.
    QTest::newRow("server's repeats") << QStringLiteral("page") << false << 1 << 0 << 1 << 1;
    QTest::newRow("flagged repeats") << QStringLiteral("page") << true << 1 << 0 << 1 << 1;
    // The press that closed the background picture neither draws nor lets
    // its repeats draw.
    QTest::newRow("held on from the background") << QStringLiteral("background") << false << 0 << 0 << 1 << 0;
}

void TestDrawPage::heldKeyTakesOneStep()
{
    QFETCH(QString, pressedOn);
    QFETCH(bool, flagged);
    QFETCH(int, drawsHeld);
    QFETCH(int, viewsHeld);
    QFETCH(int, drawsAfter);
    QFETCH(int, viewsAfter);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 5);
    f.enterPage();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.subjects()->setFocus();
    f.fixSeed();
    QSignalSpy draws(f.start(), &QPushButton::clicked);
    QSignalSpy views(f.view(), &QPushButton::clicked);
    QTimer closer; // every viewer that opens is closed, not waited on
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [] {
        if (auto* viewer = qobject_cast<ViewerWindow*>(QApplication::activeModalWidget()))
            viewer->reject();
    });
    closer.start();

    // The first press; the draw it starts has ended when it returns.
    if (pressedOn == QLatin1String("background")) {
        bool closed = false;
        QTimer::singleShot(0, this, [&closed] {
            QWidget* background = QApplication::activeModalWidget();
            QVERIFY(background && background->objectName() == QLatin1String("BackgroundWindow"));
            sendPageDown(background, QEvent::KeyPress, 1000);
            closed = !background->isVisible();
        });
        QTest::mouseClick(f.page()->backgroundButton(), Qt::LeftButton);
        QVERIFY(closed);
    } else {
        sendPageDown(f.subjects(), QEvent::KeyPress, 1000);
    }
    // Held for three seconds, a repeat each 40 ms after the first 660.
    for (quint64 time = 1660; time < 4000; time += 40) {
        if (!flagged)
            sendPageDown(f.subjects(), QEvent::KeyRelease, time);
        sendPageDown(f.subjects(), QEvent::KeyPress, time, flagged);
    }
    sendPageDown(f.subjects(), QEvent::KeyRelease, 4005);
    QCOMPARE(draws.size(), drawsHeld);
    QCOMPARE(views.size(), viewsHeld);
    QVERIFY(!f.page()->isDrawing());

    sendPageDown(f.subjects(), QEvent::KeyPress, 4500);
    sendPageDown(f.subjects(), QEvent::KeyRelease, 4510);
    QCOMPARE(draws.size(), drawsAfter);
    QCOMPARE(views.size(), viewsAfter);
    QCOMPARE(f.subjects()->currentText(), QStringLiteral("语文"));
}

void TestDrawPage::drawFromOutside_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("shownBefore"); // the page's subject earlier in this run
    QTest::addColumn<QString>("recorded");    // the last line's subject in the record of an earlier run
    QTest::addColumn<QString>("drawn");       // empty: nothing drawn
    // clang-format off
    QTest::newRow("subject named")              << "数学" << "语文" << "语文" << "数学";
    QTest::newRow("none: shown last")           << ""     << "数学" << "语文" << "数学";
    QTest::newRow("none: last recorded")        << ""     << ""     << "数学" << "数学";
    QTest::newRow("none: nothing known")        << ""     << ""     << ""     << "语文";
    QTest::newRow("none: recorded one deleted") << ""     << ""     << "物理" << "语文";
    QTest::newRow("unknown subject")            << "物理" << "数学" << ""     << "";
    // clang-format on
}

void TestDrawPage::drawFromOutside()
{
    QFETCH(QString, asked);
    QFETCH(QString, shownBefore);
    QFETCH(QString, recorded);
    QFETCH(QString, drawn);
    DrawFixture f;
    for (const QString& subject : {QStringLiteral("语文"), QStringLiteral("数学")}) {
        f.addSubject(subject);
        f.addQuestions(subject, 3);
    }
    if (!recorded.isEmpty()) {
        drawrecord::Entry earlier;
        earlier.subject = recorded;
        QVERIFY(drawrecord::append(drawrecord::path(), drawrecord::line(earlier)));
    }
    if (!shownBefore.isEmpty()) {
        f.enterPage();
        f.subjects()->setCurrentIndex(f.subjects()->findText(shownBefore));
        f.page()->buildPool();
        f.window->goHome();
    }
    f.fixSeed();
    dialogs::clearShownMessages();
    f.window->drawFromOutside(asked);

    QCOMPARE(f.window->currentPage(), int(DrawPageIndex));
    if (drawn.isEmpty()) {
        const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("没有科目“%1”，没有抽题。\n请检查链接中的科目名称。").arg(asked));
        QCOMPARE(shown[0].title, QStringLiteral("提醒"));
        QVERIFY(!f.view()->isEnabled());
        QVERIFY(f.number()->isHidden());
        // The page stays on the subject it showed, which the next link
        // without a subject then draws.
        QCOMPARE(f.subjects()->currentText(), shownBefore);
        f.window->drawFromOutside(QString());
        QVERIFY(f.page()->drawnLabel().startsWith(shownBefore));
        return;
    }
    QVERIFY(dialogs::shownMessages().isEmpty());
    QCOMPARE(f.subjects()->currentText(), drawn);
    QVERIFY2(f.page()->drawnLabel().startsWith(drawn), qPrintable(f.page()->drawnLabel()));
    QVERIFY(f.view()->isEnabled());
    QVERIFY(!f.number()->isHidden());
}

void TestDrawPage::outsideDrawGivesWayOnceItsQuestionCloses()
{
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 5);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    f.window->drawFromOutside(QStringLiteral("语文"));
    QVERIFY(f.view()->isEnabled());
    bool drewOverTheQuestion = true;
    whenViewerOpens(this, [&](ViewerWindow* viewer) {
        // A second link clicked while the question shows draws nothing.
        f.window->drawFromOutside(QStringLiteral("语文"));
        drewOverTheQuestion = f.page()->isDrawing() || QApplication::activeModalWidget() != viewer;
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    QTest::mouseClick(f.view(), Qt::LeftButton);
    QVERIFY(!drewOverTheQuestion);
    QTRY_VERIFY(f.window->isMinimized());
    QCOMPARE(f.usedRows().size(), 1);

    // A draw of the teacher's own, in the program, keeps the window.
    f.window->bringToFront();
    QVERIFY(!f.window->isMinimized());
    QVERIFY(drawAndShow(f, this));
    QTest::qWait(500); // longer than an outside draw's window waits before it gives way
    QVERIFY(!f.window->isMinimized());
    QCOMPARE(f.usedRows().size(), 2);
}

void TestDrawPage::nothingLeftIsANoticeNotAWindow_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("used"); // of the 3 questions of 数学
    QTest::addColumn<QString>("notice");
    // clang-format off
    QTest::newRow("used up, named")        << "数学" << 3 << "“数学”的题目已经抽完了。";
    QTest::newRow("used up, shown last")   << ""     << 3 << "“数学”的题目已经抽完了。";
    QTest::newRow("without questions")     << "物理" << 0 << "“物理”暂无可用题目。";
    QTest::newRow("one left draws")        << "数学" << 2 << "";
    // clang-format on
}

void TestDrawPage::nothingLeftIsANoticeNotAWindow()
{
    // A slide's link or --draw whose subject has nothing left: a notice that
    // goes by itself, the window left out of sight and the slide show with
    // the clicker, nothing drawn and nothing recorded.
    QFETCH(QString, asked);
    QFETCH(int, used);
    QFETCH(QString, notice);
    DrawFixture f;
    f.addSubject(QStringLiteral("数学"));
    f.addSubject(QStringLiteral("物理"));
    f.addQuestions(QStringLiteral("数学"), 3, used);
    drawrecord::Entry earlier;
    earlier.subject = QStringLiteral("数学");
    QVERIFY(drawrecord::append(drawrecord::path(), drawrecord::line(earlier)));
    const QByteArray recordBefore = fileBytes(drawrecord::path());
    DrawCard::setNoticeMs(300);
    dialogs::clearShownMessages();

    f.window->drawFromOutside(asked);

    DrawCard* card = f.window->floatingDraw()->card();
    if (notice.isEmpty()) {
        QVERIFY(f.window->isVisible());
        QVERIFY(f.page()->drawnLabel().startsWith(QStringLiteral("数学")));
        return;
    }
    QVERIFY(dialogs::shownMessages().isEmpty());
    QVERIFY2(!f.window->isVisible(), "the window came up with nothing to draw");
    QVERIFY(card && card->isVisible());
    const QList<QLabel*> labels = card->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](const QLabel* l) { return l->text() == notice; }));
    QTRY_VERIFY(!card->isVisible());
    QVERIFY(!f.page()->isDrawing());
    QCOMPARE(f.usedRows().size(), used);
    f.page()->finishRecord();
    QCOMPARE(fileBytes(drawrecord::path()), recordBefore);
}

void TestDrawPage::floatingButtonDrawsWithoutTheWindow()
{
    // A tap on the floating button: the card rolls the numbers while the
    // main window stays out of sight; PageDown opens the question, which is
    // marked and recorded as on the page; the next tap draws again.
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 3);
    f.window->showFloatingButton();
    FloatingButton* button = f.window->floatingDraw()->button();
    QVERIFY(button && button->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(button));
    QSignalSpy frames(f.page(), &DrawPage::numberShown);

    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    DrawCard* card = f.window->floatingDraw()->card();
    QTRY_VERIFY(card->isSettled());
    QVERIFY2(!f.window->isVisible(), "the main window came up for the floating button's draw");
    QVERIFY(frames.size() > 1);
    QCOMPARE(frames.last().at(0).toString(), QStringLiteral("语文"));
    QVERIFY(f.page()->drawnLabel().startsWith(QStringLiteral("语文")));
    QVERIFY(button->isBusy());

    bool viewed = false;
    whenViewerOpens(this, [&](ViewerWindow* viewer) {
        viewed = true;
        QTest::keyClick(viewer, Qt::Key_PageUp);
    });
    QTest::keyClick(card, Qt::Key_PageDown);
    QTRY_VERIFY(viewed);
    QTRY_VERIFY(!button->isBusy());
    QVERIFY(!card->isVisible());
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.usedRows().size(), 1);
    f.page()->finishRecord();
    QCOMPARE(drawrecord::lastSubject(drawrecord::path()), QStringLiteral("语文"));

    // Three questions, one viewed: two taps more empty the pool, the next
    // is told that nothing is left.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_VERIFY(card->isSettled());
        whenViewerOpens(this, [](ViewerWindow* viewer) { QTest::keyClick(viewer, Qt::Key_Escape); });
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QTRY_VERIFY(!button->isBusy());
    }
    QCOMPARE(f.usedRows().size(), 3);
    DrawCard::setNoticeMs(300);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_VERIFY(card->isVisible());
    QVERIFY(!card->isSettled());
    QTRY_VERIFY(!card->isVisible());
    QVERIFY(!f.window->isVisible());
}

void TestDrawPage::floatingMenuListsWhatIsLeft()
{
    // The long press's menu: each subject with what is left, then the main
    // window and hiding the button; a subject chosen there is drawn.
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addSubject(QStringLiteral("数学"));
    f.addQuestions(QStringLiteral("语文"), 2);
    f.addQuestions(QStringLiteral("数学"), 5, 2);
    f.window->showFloatingButton();
    FloatingButton* button = f.window->floatingDraw()->button();
    QVERIFY(QTest::qWaitForWindowExposed(button));

    const auto withMenu = [&](std::function<void(QMenu*)> body) {
        auto* poll = new QTimer(this);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, this, [poll, body] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                poll->stop();
                poll->deleteLater();
                body(menu);
            }
        });
        poll->start();
        emit button->menuRequested(button->mapToGlobal(button->rect().center()));
    };
    QStringList texts;
    withMenu([&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        menu->close();
    });
    QCOMPARE(texts, (QStringList{QStringLiteral("语文（剩2题）"), QStringLiteral("数学（剩3题）"),
                                 QStringLiteral("打开主窗口"), QStringLiteral("隐藏悬浮按钮")}));

    // Chosen as a finger or the mouse does: on the item.
    const auto choose = [](QMenu* menu, QAction* action) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    };
    withMenu([&](QMenu* menu) { choose(menu, menu->actions().at(1)); });
    DrawCard* card = f.window->floatingDraw()->card();
    QTRY_VERIFY(card->isSettled());
    QVERIFY(f.page()->drawnLabel().startsWith(QStringLiteral("数学")));
    QTest::keyClick(card, Qt::Key_Escape);
    QTRY_VERIFY(!card->isVisible());

    // Hidden from the menu while the window is out of sight: the window
    // comes up, and the program is never left without either.
    withMenu([&](QMenu* menu) { choose(menu, menu->actions().last()); });
    QTRY_VERIFY(!button->isVisible());
    QTRY_VERIFY(f.window->isVisible());
}

void TestDrawPage::recordOfEachDraw_data()
{
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("viewed");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("flags");
    QTest::newRow("viewed and marked") << false << true << true << "是,是";
    QTest::newRow("repeated drawing on") << true << true << true << "重复抽题,是";
    QTest::newRow("set aside with Restore") << false << false << true << "否,否";
    QTest::newRow("picture missing") << false << true << false << "是,否";
}

void TestDrawPage::recordOfEachDraw()
{
    QFETCH(bool, repeat);
    QFETCH(bool, viewed);
    QFETCH(bool, pictures);
    QFETCH(QString, flags);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 3);
    if (!pictures)
        QVERIFY(QDir(f.run.runDir() + QStringLiteral("题库")).removeRecursively());
    QVERIFY(f.run.exec(QStringLiteral("update config set chongfu=%1").arg(repeat ? "true" : "false")));
    f.window->loadConfig();
    f.enterPage();
    f.fixSeed();

    if (viewed) {
        QVERIFY(drawAndShow(f, this));
    } else {
        QTest::mouseClick(f.start(), Qt::LeftButton);
        QVERIFY(recordLines().isEmpty()); // not yet: View may follow
        QTest::mouseClick(f.restore(), Qt::LeftButton);
    }
    const QString label = f.page()->drawnLabel();
    QCOMPARE(recordLines(),
             QStringList{
                 QStringLiteral("2024-03-05 14:07:09,语文,%1,%2,%3").arg(label, flags, f.page()->drawnEntry().path)});
    QVERIFY(dialogs::shownMessages().isEmpty());
}

void TestDrawPage::recordThatCannotBeWrittenIsToldAfter_data()
{
    QTest::addColumn<bool>("fromLink"); // the line that fails is that of a draw a slide's link set aside
    QTest::addColumn<QString>("gone");  // what takes the notice away
    QTest::newRow("viewed; the clicker's key") << false << "PageDown";
    QTest::newRow("viewed; a while") << false << "while";
    QTest::newRow("viewed; a click") << false << "click";
    QTest::newRow("set aside by a link; a while in sight") << true << "while";
}

void TestDrawPage::recordThatCannotBeWrittenIsToldAfter()
{
    // A read-only data folder and a clicker: the class goes on, and the
    // teacher is told once, without a box, when the question has closed.
    QFETCH(bool, fromLink);
    QFETCH(QString, gone);
    DrawFixture f;
    f.addSubject(QStringLiteral("语文"));
    f.addQuestions(QStringLiteral("语文"), 5);
    QVERIFY(f.run.exec(QStringLiteral("update config set chongfu=true"))); // no marks to write either
    f.window->loadConfig();
    f.enterPage();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // A record no one may write: on a stick made read-only, or held by a
    // spreadsheet program.
    drawrecord::Entry earlier;
    earlier.subject = QStringLiteral("语文");
    QVERIFY(drawrecord::append(drawrecord::path(), drawrecord::line(earlier)));
    if (!setImmutable(drawrecord::path(), true))
        QSKIP("cannot make a file unwritable here");
    struct Unlock {
        QString file;
        ~Unlock() { setImmutable(file, false); }
    } unlock{drawrecord::path()};
    dialogs::clearShownMessages();
    auto* notice = child<QLabel>(f.window.get(), "标签_记录提醒");
    QVERIFY(notice && notice->isHidden());
    const auto press = [&f](Qt::Key key) { QTest::keyClick(f.subjects(), key); };
    // Viewed with the clicker's key and closed with its back key.
    const auto viewAndClose = [&] {
        bool opened = false;
        bool noticeOverIt = false;
        whenViewerOpens(this, [&](ViewerWindow* viewer) {
            opened = true;
            noticeOverIt = notice->isVisible();
            QTest::keyClick(viewer, Qt::Key_PageUp);
        });
        press(Qt::Key_PageDown);
        return opened && !noticeOverIt;
    };
    // Two ticks of the notice's check: what did not come by then never will.
    const auto settle = [] { QTest::qWait(600); };

    press(Qt::Key_PageDown);
    QVERIFY(f.view()->isEnabled());
    if (fromLink) {
        // Sets the first draw aside, whose line fails, and draws again: the
        // class sees the new number, and nothing over it.
        f.page()->drawFromOutside(QString());
        QVERIFY(f.view()->isEnabled());
        settle();
        QVERIFY(notice->isHidden());
    }
    QVERIFY2(viewAndClose(), "the draw did not go on, or the notice covered the question");
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->toolTip().startsWith(QStringLiteral("抽题记录未能写入：") +
                                          QDir::toNativeSeparators(drawrecord::path()) + QStringLiteral("\n（")),
             qPrintable(notice->toolTip()));
    QVERIFY(notice->text().contains(QStringLiteral("抽题记录未能写入")));
    // Clear of the number and of every control the page had before.
    for (const QWidget* control : f.page()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != notice && !control->isHidden())
            QVERIFY2(!control->geometry().intersects(notice->geometry()), qPrintable(control->objectName()));
    QVERIFY(!notice->geometry().intersects(f.number()->geometry()));

    if (gone == QLatin1String("PageDown")) {
        press(Qt::Key_PageDown);
        QVERIFY(notice->isHidden());
        // Only the notice went: the next press draws.
        QVERIFY(f.number()->isHidden());
        press(Qt::Key_PageDown);
        QVERIFY(f.view()->isEnabled());
        press(Qt::Key_Escape); // no step on this page
    } else if (gone == QLatin1String("click")) {
        QTest::mouseClick(notice, Qt::LeftButton);
        QVERIFY(notice->isHidden());
    } else {
        if (fromLink) {
            // Out of sight, the while does not count.
            QTRY_VERIFY(f.window->isMinimized());
            f.clock.advance(60000);
            settle();
            QVERIFY(notice->isVisible());
            f.window->bringToFront();
        }
        settle();
        QVERIFY(notice->isVisible()); // the clock stands still
        f.clock.advance(10000);
        QTRY_VERIFY(notice->isHidden());
    }

    // Once per run: the next failures go unsaid, and the lines wait.
    if (f.view()->isEnabled())
        QTest::mouseClick(f.restore(), Qt::LeftButton);
    QVERIFY(drawAndShow(f, this));
    settle();
    QVERIFY(notice->isHidden());
    QVERIFY(dialogs::shownMessages().isEmpty());
    QCOMPARE(recordLines().size(), 1);

    // Writable again: the next draw's line goes with those that waited.
    QVERIFY(setImmutable(drawrecord::path(), false));
    const int waited = fromLink ? 3 : gone == QLatin1String("PageDown") ? 3 : 2;
    QVERIFY(drawAndShow(f, this));
    QCOMPARE(recordLines().size(), 1 + waited + 1);
}

QTEST_MAIN(TestDrawPage)
#include "tst_drawpage.moc"
