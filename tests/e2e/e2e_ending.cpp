// The program ended from outside rather than by its ×: a signal (a log-out,
// a shutdown, a kill) or its window destroyed by another X client. Either
// ends it as × does: the record of draws gets the drawn question's line and
// the lines that were waiting, the exit code is 0, the lock is released and
// the next start shows its window.
#include "E2eDriver.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <signal.h>

namespace {
const QString kViewerTitle = QStringLiteral("最小化——Tarvin抽题系统");

// A first run makes the bank; it then gets a subject of three questions.
bool prepareBank(E2eApp& app)
{
    if (!app.start())
        return false;
    bool added = app.exec(QStringLiteral("insert into kemu (name) values ('数学')"));
    for (int i = 1; i <= 3 && added; ++i)
        added = app.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing) values "
                                        "('数学','数学0%1','0%1','示例题库\\示例0%1.jpg')")
                             .arg(i));
    app.click(QPoint(990 + 8, 10 + 8)); // ×
    return app.waitForExit() && added;
}

QString recordPath(const E2eApp& app)
{
    return QDir(app.runDir()).filePath(QStringLiteral("抽题记录.csv"));
}

bool endedAsByClose(E2eApp& app)
{
    return app.waitForExit(30000) && app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
}

// The next start gets the lock and its window, and ends by ×.
bool startsAgain(E2eApp& app)
{
    if (!app.start())
        return false;
    app.click(QPoint(990 + 8, 10 + 8));
    return app.waitForExit();
}
} // namespace

class E2eEnding : public QObject {
    Q_OBJECT
private slots:
    void signalWhileTheNumberStands_data();
    void signalWhileTheNumberStands();
    void signalWhileTheQuestionShows();
    void secondSignalEndsAtOnce();
    void windowDestroyedFromOutside();
};

void E2eEnding::signalWhileTheNumberStands_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A drawn number not viewed is set aside by the end, as by ×. Whether the
// signal comes while the numbers still roll or after they have settled, the
// draw's one line is written.
void E2eEnding::signalWhileTheNumberStands()
{
    QFETCH(int, number);
    E2eApp app;
    QVERIFY(prepareBank(app));
    QVERIFY(app.start({QStringLiteral("--draw"), QStringLiteral("数学")}));
    E2eApp::settle(3000);
    app.sendSignal(number);
    QVERIFY2(endedAsByClose(app), "the program did not end as by ×");
    const QStringList lines = app.recordLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral(",数学,数学0")) && lines.first().contains(QStringLiteral(",否,否,")),
             qPrintable(lines.first()));
    QVERIFY(startsAgain(app));
}

// The question on the screen has its line waiting (the record could not be
// written when the viewer opened): the end writes it.
void E2eEnding::signalWhileTheQuestionShows()
{
    E2eApp app;
    QVERIFY(prepareBank(app));
    // A folder where the file should be: no line can be written.
    QVERIFY(QDir().mkpath(recordPath(app)));
    QVERIFY(app.start({QStringLiteral("--draw"), QStringLiteral("数学")}));
    bool shown = false;
    for (int tries = 0; tries < 20 && !shown; ++tries) {
        app.key(QStringLiteral("Page_Down"));
        shown = !app.waitForWindow(kViewerTitle, 1000).isEmpty();
    }
    QVERIFY2(shown, "PageDown did not show the drawn question");
    QVERIFY(QDir().rmdir(recordPath(app)));
    QVERIFY(app.recordLines().isEmpty());

    app.sendSignal(SIGTERM);
    QVERIFY2(endedAsByClose(app), "the program did not end as by ×");
    const QStringList lines = app.recordLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral(",数学,数学0")) && lines.first().contains(QStringLiteral(",是,是,")),
             qPrintable(lines.first()));
    QVERIFY(startsAgain(app));
}

// A program stuck in its end can still be stopped: a second signal ends the
// process at once. Stopped, it gets two before it can answer the first.
void E2eEnding::secondSignalEndsAtOnce()
{
    E2eApp app;
    QVERIFY(app.start());
    app.sendSignal(SIGSTOP);
    app.sendSignal(SIGTERM);
    app.sendSignal(SIGINT);
    app.sendSignal(SIGCONT);
    QVERIFY(app.waitForExit(30000));
    QCOMPARE(app.exitStatus(), QProcess::CrashExit);
    QVERIFY(startsAgain(app));
}

// Another X client destroys the main window: without it the program would
// run on unseen, holding the lock, and every later start would only knock.
void E2eEnding::windowDestroyedFromOutside()
{
    E2eApp app;
    QVERIFY(prepareBank(app));
    QVERIFY(app.start({QStringLiteral("--draw"), QStringLiteral("数学")}));
    E2eApp::settle(3000);
    QVERIFY(E2eApp::destroyWindow(app.mainWindow()));
    QVERIFY2(endedAsByClose(app), "the program did not end when its window was destroyed");
    QCOMPARE(app.recordLines().size(), 1);
    QVERIFY(startsAgain(app));
}

QTEST_MAIN(E2eEnding)
#include "e2e_ending.moc"
