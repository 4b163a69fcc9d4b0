// Draw a question with real clicks, view it full screen, try the windowed
// layout, close the viewer with Esc, and find the question marked used in
// the database file. Then the same with a presentation clicker's keys alone,
// and with its key held down while the X server repeats it.
#include "E2eDriver.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

class E2eDraw : public QObject {
    Q_OBJECT
private slots:
    void drawViewAndClose();
    void drawViewAndCloseWithClickerKeys();
    void heldClickerKeyDrawsOnce();
};

namespace {
const QString kViewerTitle = QStringLiteral("最小化——Tarvin抽题系统");

// A subject with three questions, each a large dark picture.
bool addQuestions(const E2eApp& app)
{
    if (!app.exec(QStringLiteral("insert into kemu (name) values ('语文')")))
        return false;
    QDir(app.runDir()).mkpath(QStringLiteral("题库"));
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("语文0%1").arg(i);
        QImage picture(2400, 1600, QImage::Format_RGB32);
        picture.fill(QColor(20 * i, 40, 90));
        if (!picture.save(app.runDir() + QStringLiteral("/题库/") + name + QStringLiteral(".jpg"), "JPG") ||
            !app.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing) values "
                                     "('语文','%1','0%2','题库\\%1.jpg')")
                          .arg(name)
                          .arg(i)))
            return false;
    }
    return true;
}
} // namespace

void E2eDraw::drawViewAndClose()
{
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");
    QVERIFY(addQuestions(app));

    app.click(QPoint(1 + 408 + 100, 37 + 145 + 40)); // 抽题管理
    app.click(QPoint(1 + 205 + 100, 37 + 480 + 40)); // 开始抽题
    E2eApp::settle(3000);                            // thirty frames and the pulse
    app.click(QPoint(1 + 613 + 100, 37 + 480 + 40)); // 查看题目

    const QString viewer = app.waitForWindow(QStringLiteral("最小化——Tarvin抽题系统"));
    QVERIFY2(!viewer.isEmpty(), "the viewer did not open");
    E2eApp::settle(500);
    QCOMPARE(app.geometry(viewer), QRect(0, 0, 1366, 768));
    // The picture fills the middle of the screen; it is dark, not the white box.
    const QImage middle = app.grab(QRect(583, 334, 200, 100));
    QVERIFY(mostlyUniform(middle));
    QVERIFY(QColor(middle.pixel(100, 50)).lightness() < 128);

    // 窗口化, bottom left beside 最小化: half the screen, centred.
    app.clickIn(viewer, QPoint(62 + 30, 768 - 24 - 1 + 12));
    QCOMPARE(app.geometry(viewer), QRect(341, 192, 683, 384));

    app.key(QStringLiteral("Escape"));
    QVERIFY2(app.waitForWindowGone(QStringLiteral("最小化——Tarvin抽题系统")), "Esc did not close the viewer");

    const QList<QStringList> used = app.rows(QStringLiteral("select ID, usetime from tiku where keyong"));
    QCOMPARE(used.size(), 1);
    QVERIFY(used[0][1].contains(QStringLiteral("年")));

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY2(app.waitForExit(), "the program did not end");
}

void E2eDraw::drawViewAndCloseWithClickerKeys()
{
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");
    QVERIFY(addQuestions(app));

    app.click(QPoint(1 + 408 + 100, 37 + 145 + 40)); // 抽题管理
    app.key(QStringLiteral("Page_Down"));            // 开始抽题
    E2eApp::settle(3000);                            // thirty frames and the pulse
    QVERIFY2(app.waitForWindow(kViewerTitle, 500).isEmpty(), "the first PageDown opened the viewer");
    app.key(QStringLiteral("Page_Down")); // 查看题目
    const QString viewer = app.waitForWindow(kViewerTitle);
    QVERIFY2(!viewer.isEmpty(), "PageDown did not draw and show the question");
    E2eApp::settle(500);

    // One press too many leaves the question on the screen.
    app.key(QStringLiteral("Page_Down"));
    QVERIFY2(!app.waitForWindow(kViewerTitle, 500).isEmpty(), "a further PageDown closed the viewer");

    app.key(QStringLiteral("Page_Up"));
    QVERIFY2(app.waitForWindowGone(kViewerTitle), "PageUp did not close the viewer");

    const QList<QStringList> used = app.rows(QStringLiteral("select ID, usetime from tiku where keyong"));
    QCOMPARE(used.size(), 1);
    QVERIFY(used[0][1].contains(QStringLiteral("年")));

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY2(app.waitForExit(), "the program did not end");
}

void E2eDraw::heldClickerKeyDrawsOnce()
{
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");
    QVERIFY(addQuestions(app));
    // The server's own repeats, as on a classroom PC; Qt flags only a few.
    QProcess xset;
    xset.start(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")});
    QVERIFY2(xset.waitForFinished(10000) && xset.exitStatus() == QProcess::NormalExit && xset.exitCode() == 0,
             "xset (x11-xserver-utils) did not turn on the keys' repeat");

    app.click(QPoint(1 + 408 + 100, 37 + 145 + 40)); // 抽题管理
    E2eApp::xdotool({QStringLiteral("keydown"), QStringLiteral("Next")});
    E2eApp::settle(3500);
    E2eApp::xdotool({QStringLiteral("keyup"), QStringLiteral("Next")});
    E2eApp::settle(1500); // the draw began with the press: thirty frames and the pulse
    // The viewer, once opened, stays until closed: none now means none came.
    QVERIFY2(app.waitForWindow(kViewerTitle, 500).isEmpty(), "holding PageDown opened the question");
    QVERIFY(app.rows(QStringLiteral("select ID from tiku where keyong")).isEmpty());

    // Had the held key not drawn, this press would draw, not show.
    app.key(QStringLiteral("Page_Down"));
    QVERIFY2(!app.waitForWindow(kViewerTitle).isEmpty(), "one press after the held key did not show the question");
    app.key(QStringLiteral("Page_Up"));
    QVERIFY2(app.waitForWindowGone(kViewerTitle), "PageUp did not close the viewer");
    QCOMPARE(app.rows(QStringLiteral("select ID from tiku where keyong")).size(), 1);

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY2(app.waitForExit(), "the program did not end");
}

QTEST_MAIN(E2eDraw)
#include "e2e_draw.moc"
