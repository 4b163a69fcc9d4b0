// Start the real program in an empty run directory, look at its window,
// drag it, move between pages with real clicks and end it with "×".
#include "E2eDriver.h"

#include <QFile>
#include <QtTest>

class E2eSmoke : public QObject {
    Q_OBJECT
private slots:
    void startNavigateAndClose();
};

void E2eSmoke::startNavigateAndClose()
{
    E2eApp app;
    QVERIFY(!QFile::exists(app.dbPath()));
    QVERIFY2(app.start(), "the window titled vurozo did not appear");

    const QRect g = app.geometry(app.mainWindow());
    QCOMPARE(g.size(), QSize(1024, 720));
    // Centred on the 1366x768 screen.
    QCOMPARE(g.topLeft(), QPoint((1366 - 1024) / 2, (768 - 720) / 2));
    QVERIFY(QFile::exists(app.dbPath()));
    QCOMPARE(app.rows(QStringLiteral("select imageaddr from config")).value(0).value(0), QStringLiteral("main.jpg"));

    // A drag on the title bar's empty part moves the window, here without a
    // window manager to help.
    const QPoint grip = g.topLeft() + QPoint(500, 18);
    const QPoint delta(-60, 20);
    E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y())});
    E2eApp::settle(100);
    E2eApp::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 4; ++step) {
        const QPoint to = grip + delta * step / 4;
        E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
        E2eApp::settle(50);
    }
    E2eApp::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    E2eApp::settle(300);
    const QRect moved = app.geometry(app.mainWindow());
    QCOMPARE(moved, g.translated(delta));

    // The back button's place shows plain page background on the Home page.
    const QRect backButton(moved.x() + 917 + 4, moved.y() + 40 + 4, 92, 32);
    QVERIFY(mostlyUniform(app.grab(backButton)));

    app.click(QPoint(1 + 728 + 100, 37 + 145 + 40)); // 系统设置
    QVERIFY2(!mostlyUniform(app.grab(backButton)), "the back button did not appear");

    app.click(QPoint(917 + 50, 40 + 20)); // ←返回
    QVERIFY(mostlyUniform(app.grab(backButton)));

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY2(app.waitForExit(), "the program did not end");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

QTEST_MAIN(E2eSmoke)
#include "e2e_smoke.moc"
