// A later start of the real program hands over to the running one, and gives
// up on one that does not answer (stopped here) with a box, not silently.
#include "E2eDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

class E2eStartup : public QObject {
    Q_OBJECT
private slots:
    void laterStarts();
};

namespace {
// Starts another copy of the program from the same folder.
bool startAgain(QProcess& process, const E2eApp& app)
{
    process.setProgram(QDir(app.runDir()).filePath(QStringLiteral("tarvin")));
    process.setWorkingDirectory(QDir::tempPath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    return process.waitForStarted(10000);
}

bool isWindowShown(const QString& title)
{
    return !E2eApp::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QLatin1Char('^') + title + QLatin1Char('$')})
                .isEmpty();
}
} // namespace

void E2eStartup::laterStarts()
{
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");

    // Answered: the later start ends at once, without a box.
    QProcess second;
    QVERIFY(startAgain(second, app));
    QVERIFY2(second.waitForFinished(30000), "the second start did not end");
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!isWindowShown(QStringLiteral("提醒")));

    // Stopped: the later start gives up within seconds and says so.
    const pid_t first = E2eApp::xdotool({QStringLiteral("getwindowpid"), app.mainWindow()}).toInt();
    QVERIFY(first > 0);
    QCOMPARE(::kill(first, SIGSTOP), 0);
    const auto resume = qScopeGuard([first] { ::kill(first, SIGCONT); });
    QProcess third;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(startAgain(third, app));
    const QString box = app.waitForWindow(QStringLiteral("提醒"), 30000);
    QVERIFY2(!box.isEmpty(), "no box told of the copy that does not answer");
    QVERIFY(clock.elapsed() < 30000);
    QCOMPARE(third.state(), QProcess::Running); // until the box is closed
    app.key(QStringLiteral("Return"));
    // The key's wait may already have seen it end.
    QVERIFY2(third.state() == QProcess::NotRunning || third.waitForFinished(30000),
             "closing the box did not end the start");
    QCOMPARE(third.exitStatus(), QProcess::NormalExit);
    QCOMPARE(third.exitCode(), 1);
}

QTEST_MAIN(E2eStartup)
#include "e2e_startup.moc"
