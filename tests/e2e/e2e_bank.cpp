// The bank through the real program: add a subject on the Edit page,
// batch-import three pictures through the real file dialog, see the rows on
// the Bank page and find three questions in the database.
#include "E2eDriver.h"

#include <QDir>
#include <QImage>
#include <QtTest>

class E2eBank : public QObject {
    Q_OBJECT
private slots:
    void addSubjectAndBatchImport();
};

namespace {
// Page-area controls are placed relative to the page area at 1,37.
QPoint onPage(int x, int y)
{
    return QPoint(1 + x, 37 + y);
}

// The rows of text in a strip of the list: runs of pixel lines holding a
// dark pixel (text is black; grid lines and the background are light).
int textBands(const QImage& strip)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < strip.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < strip.width() && !dark; ++x)
            dark = qGray(strip.pixel(x, y)) < 96;
        if (dark && !inBand)
            ++bands;
        inBand = dark;
    }
    return bands;
}
} // namespace

void E2eBank::addSubjectAndBatchImport()
{
    E2eApp app;
    const QString folder = QDir(app.runDir()).filePath(QStringLiteral("bank"));
    QVERIFY(QDir().mkpath(folder));
    const QStringList names{"a01.jpg", "a02.jpg", "a03.jpg"};
    for (int i = 0; i < names.size(); ++i) {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 100, 200, 220));
        QVERIFY(picture.save(QDir(folder).filePath(names[i]), "JPG"));
    }
    QVERIFY2(app.start(), "the window titled vurozo did not appear");

    app.click(onPage(80 + 100, 145 + 40)); // Home: 题库管理
    // Below the list's header: the first rows, and a band further down that
    // three rows never reach.
    const QRect g = app.geometry(app.mainWindow());
    const QPoint list = g.topLeft() + onPage(60, 59);
    const QRect firstRows(list.x() + 2, list.y() + 40, 400, 50);
    const QRect farRows(list.x() + 2, list.y() + 250, 400, 200);
    QVERIFY(mostlyUniform(app.grab(firstRows)));
    app.click(onPage(432 + 33, 16 + 12)); // Bank: 批量导入

    // The subject group at 30,14 on the Edit page.
    app.click(onPage(30 + 90 + 95, 14 + 32 + 14)); // 编辑框_科目
    app.typeText(QStringLiteral("math"));
    app.click(onPage(30 + 16 + 40, 14 + 408 + 16)); // 添加科目
    QCOMPARE(app.rows(QStringLiteral("select name from kemu")), (QList<QStringList>{{"math"}}));

    // The batch group at 360,15; its combo box now offers math, first and current.
    app.click(onPage(360 + 95 + 50, 15 + 165 + 20)); // 选择题目
    const QString dialog = app.waitForWindow(QStringLiteral("批量添加题目"));
    QVERIFY2(!dialog.isEmpty(), "the file dialog did not appear");
    E2eApp::settle(500);
    // Keys go to the window under the pointer when no window manager runs.
    const QRect d = app.geometry(dialog);
    E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(d.center().x()), QString::number(d.y() + 10)});
    E2eApp::settle(200);
    app.typeText(folder);
    app.key(QStringLiteral("Return"));
    app.typeText(QStringLiteral("\"a01.jpg\" \"a02.jpg\" \"a03.jpg\""));
    app.key(QStringLiteral("Return"));
    QVERIFY2(app.waitForWindowGone(QStringLiteral("批量添加题目")), "the file dialog stayed open");

    app.click(onPage(360 + 221 + 50, 15 + 165 + 20)); // 批量添加
    const QString box = app.waitForWindow(QStringLiteral("提醒"));
    QVERIFY2(!box.isEmpty(), "no result box");
    const QRect b = app.geometry(box);
    E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(b.center().x()), QString::number(b.y() + 10)});
    app.key(QStringLiteral("Return"));
    QVERIFY(app.waitForWindowGone(QStringLiteral("提醒")));

    // Back on the Bank page the import's reload shows the rows.
    app.click(QPoint(917 + 50, 40 + 20)); // ←返回
    QVERIFY2(!mostlyUniform(app.grab(firstRows)), "the list shows no rows");
    QVERIFY(mostlyUniform(app.grab(farRows)));
    // Column 1 (科    目, from 40 to 140) under the header: one subject a row.
    QCOMPARE(textBands(app.grab(QRect(list.x() + 45, list.y() + 32, 90, 300))), 3);

    const QString sep = QDir::separator();
    QCOMPARE(app.rows(QStringLiteral("select kemu, tihao, tihaoid, lujing, keyong from tiku order by ID")),
             (QList<QStringList>{{"math", "a01", "01", "bank" + sep + "a01.jpg", "0"},
                                 {"math", "a02", "02", "bank" + sep + "a02.jpg", "0"},
                                 {"math", "a03", "03", "bank" + sep + "a03.jpg", "0"}}));

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY(app.waitForExit());
}

QTEST_MAIN(E2eBank)
#include "e2e_bank.moc"
