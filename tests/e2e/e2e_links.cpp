// A slide's link clicked on a Linux desktop: the desktop entry the package
// installs registers the program for tarvin: links, and the desktop's opener
// (xdg-open) starts the program with the link, or the start hands it to the
// copy that runs, which draws. Openers hand the link percent-encoded or
// already decoded; both draw. A link that asks for anything else is refused
// in a box, with no window and nothing written.
#include "E2eDriver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {
const QString kViewerTitle = QStringLiteral("最小化——Tarvin抽题系统");
const QString kEncoded = QStringLiteral("tarvin://draw/%E6%95%B0%E5%AD%A6"); // 数学
const QString kDecoded = QStringLiteral("tarvin://draw/数学");

} // namespace

class E2eLinks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void linkStartsTheProgram();
    void linkReachesTheRunningCopy();
    void refusedLink_data();
    void refusedLink();

private:
    // The program of app registered for the links, as the package's desktop
    // entry does it, in this test's own data folder.
    bool registerProgram(const E2eApp& app);
    // xdg-open with the link, in the background: it waits for the program
    // it starts.
    void open(QProcess& opener, const QString& link);
    // PageDown shows the drawn question and PageUp closes it; then the
    // question must be one of 数学.
    void viewAndClose(const E2eApp& app, const QString& mainWindow);

    QTemporaryDir m_home;
};

void E2eLinks::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY2(
        !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() &&
            !QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty(),
        "xdg-open (xdg-utils) and update-desktop-database (desktop-file-utils) are needed; tools/dev installs them");
    // The opener, the program and its running copy all see one home and
    // one set of desktop folders, the test's: nothing of the user's desktop
    // takes part, and nothing is written there. No desktop is named, so the
    // opener goes by the desktop entries alone; no browser stands in for
    // a handler it fails to find.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        qunsetenv(name);
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
    qputenv("BROWSER", "false");
}

bool E2eLinks::registerProgram(const E2eApp& app)
{
    QFile shipped(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../packaging/org.tarvin.tarvin.desktop"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    QString entry = QString::fromUtf8(shipped.readAll());
    const QString program = app.runDir() + QStringLiteral("/tarvin");
    entry.replace(QStringLiteral("\nExec=tarvin "), QStringLiteral("\nExec=") + program + QLatin1Char(' '));
    entry.replace(QStringLiteral("\nTryExec=tarvin\n"), QStringLiteral("\nTryExec=") + program + QLatin1Char('\n'));
    const QString applications = m_home.filePath(QStringLiteral("data/applications"));
    QDir(applications).removeRecursively();
    QFile installed(applications + QStringLiteral("/org.tarvin.tarvin.desktop"));
    if (!QDir().mkpath(applications) || !installed.open(QIODevice::WriteOnly) || installed.write(entry.toUtf8()) < 0)
        return false;
    installed.close();
    // As the package's installation does (its trigger): the entry's
    // MimeType goes into the folder's cache, where openers look.
    return QProcess::execute(QStringLiteral("update-desktop-database"), {applications}) == 0;
}

void E2eLinks::open(QProcess& opener, const QString& link)
{
    opener.setProcessChannelMode(QProcess::ForwardedChannels);
    opener.setWorkingDirectory(QDir::tempPath());
    opener.start(QStringLiteral("xdg-open"), {link});
}

void E2eLinks::viewAndClose(const E2eApp& app, const QString& mainWindow)
{
    // While the numbers roll the key does nothing; pressed again until the
    // draw has ended, however long a slow machine takes for it.
    bool shown = false;
    for (int tries = 0; tries < 20 && !shown; ++tries) {
        E2eApp::xdotool({QStringLiteral("windowfocus"), mainWindow});
        app.key(QStringLiteral("Page_Down"));
        shown = !app.waitForWindow(kViewerTitle, 1000).isEmpty();
    }
    QVERIFY2(shown, "the link did not draw: PageDown did not show a question");
    app.key(QStringLiteral("Page_Up"));
    QVERIFY2(app.waitForWindowGone(kViewerTitle), "PageUp did not close the question");
    const QStringList used = app.usedLabels();
    QCOMPARE(used.size(), 1);
    QVERIFY2(used.first().startsWith(QStringLiteral("数学")), qPrintable(used.first()));
}

void E2eLinks::linkStartsTheProgram()
{
    E2eApp app;
    // A first run makes the bank, which then gets its questions.
    QVERIFY(app.start());
    QVERIFY(app.addTwoSubjects());
    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY(app.waitForExit());
    QVERIFY(registerProgram(app));

    QProcess opener;
    open(opener, kEncoded);
    const QString window = app.waitForWindow(QStringLiteral("vurozo"), 60000);
    QVERIFY2(!window.isEmpty(), "the opener did not start the program");
    viewAndClose(app, window);
    if (QTest::currentTestFailed())
        return;

    // Ended as a log-out ends it (the window may be minimized by now); the
    // opener, which waited for it, ends with it.
    const qint64 pid = E2eApp::xdotool({QStringLiteral("getwindowpid"), window}).toLongLong();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    QVERIFY2(opener.state() == QProcess::NotRunning || opener.waitForFinished(30000), "the program did not end");
    QCOMPARE(opener.exitCode(), 0);
}

void E2eLinks::linkReachesTheRunningCopy()
{
    E2eApp app;
    QVERIFY(app.start());
    QVERIFY(app.addTwoSubjects());
    QVERIFY(registerProgram(app));

    // The later start hands the draw over and ends, and the opener with it.
    QProcess opener;
    open(opener, kDecoded);
    QVERIFY2(opener.waitForFinished(60000), "the opener did not end");
    QCOMPARE(opener.exitStatus(), QProcess::NormalExit);
    QCOMPARE(opener.exitCode(), 0);
    viewAndClose(app, app.mainWindow());
    if (QTest::currentTestFailed())
        return;

    app.sendSignal(SIGTERM);
    QVERIFY(app.waitForExit());
}

void E2eLinks::refusedLink_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("throughOpener");
    QTest::newRow("query, through the opener") << QStringList{"tarvin://draw/数学?data-dir=/tmp"} << true;
    QTest::newRow("unknown host, through the opener") << QStringList{"tarvin://import/a.mdb"} << true;
    // What a quote in a link could split it into: Qt's options are never read.
    QTest::newRow("link split into Qt's option")
        << QStringList{"tarvin://draw/数学", "-platformpluginpath", "/nonexistent"} << false;
}

void E2eLinks::refusedLink()
{
    QFETCH(QStringList, args);
    QFETCH(bool, throughOpener);
    E2eApp app;
    QVERIFY(registerProgram(app));
    QProcess process;
    if (throughOpener) {
        open(process, args.first());
    } else {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(app.runDir() + QStringLiteral("/tarvin"), args);
    }
    const QString box = app.waitForWindow(QStringLiteral("提醒"), 60000);
    QVERIFY2(!box.isEmpty(), "the refusal was not shown in a box");
    QVERIFY(app.waitForWindow(QStringLiteral("vurozo"), 500).isEmpty());
    E2eApp::xdotool({QStringLiteral("windowfocus"), box});
    app.key(QStringLiteral("Return"));
    // waitForFinished is false for a process that has ended already.
    QVERIFY2(process.state() == QProcess::NotRunning || process.waitForFinished(30000),
             "the program did not end after the box");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // xdg-open says only that the program failed (4); the program itself says 2.
    QCOMPARE(process.exitCode(), throughOpener ? 4 : 2);
    QVERIFY2(!QFile::exists(app.dbPath()), "the refused link made a bank");
}

QTEST_MAIN(E2eLinks)
#include "e2e_links.moc"
