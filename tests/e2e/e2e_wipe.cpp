// Stray keys after declining a wipe, as a clicker or a keyboard sends them:
// 题库初始化 and 系统初始化 declined, then Space, Space, Return, Return, and
// the bank is as it was. Confirmed, each keeps a copy of the bank in 备份
// that opens with every question.
#include "E2eDriver.h"

#include <QDir>
#include <QtTest>

#include <sqlite3.h>

class E2eWipe : public QObject {
    Q_OBJECT
private slots:
    void strayKeysAfterDecliningEraseNothing();
    void confirmedWipesKeepACopy();
};

namespace {
// Page-area controls are placed relative to the page area at 1,37.
QPoint onPage(int x, int y)
{
    return QPoint(1 + x, 37 + y);
}

const QPoint kResetButton = onPage(242 + 100, 418 + 40);
const QPoint kInitButton = onPage(565 + 100, 418 + 40);
const QString kResetTitle = QStringLiteral("提醒");
const QString kInitTitle = QStringLiteral("警告");
const QString kNoticeTitle = QStringLiteral("信息：");

QList<QStringList> query(const QString& path, const QString& sql)
{
    QList<QStringList> result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
                result << row;
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Two subjects, three questions, two of them used.
bool fillBank(const E2eApp& app)
{
    const QString sql = QStringLiteral("insert into kemu (name) values ('语文'), ('数学');"
                                       "insert into tiku (kemu, tihao, tihaoid, lujing, keyong, usetime) values "
                                       "('语文', '语文01', '01', '题库\\语文01.jpg', 1, '2024年3月5日14时7分9秒'),"
                                       "('语文', '语文02', '02', '题库\\语文02.jpg', 0, ''),"
                                       "('数学', '数学01', '01', '题库\\数学01.jpg', 1, '2024年3月6日8时0分0秒')");
    sqlite3* db = nullptr;
    const bool done =
        sqlite3_open_v2(app.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

QList<QStringList> bank(const QString& path)
{
    return query(path,
                 QStringLiteral("select ID, kemu, tihao, tihaoid, lujing, keyong, usetime from tiku order by ID")) +
           query(path, QStringLiteral("select ID, name from kemu order by ID"));
}

// Without a window manager keys go to the window under the pointer.
void pointAt(const E2eApp& app, const QString& window, const QPoint& pos)
{
    const QRect g = app.geometry(window);
    E2eApp::xdotool({QStringLiteral("mousemove"), QString::number(g.x() + pos.x()), QString::number(g.y() + pos.y())});
    E2eApp::settle(200);
}

// Answers the box of the title with the keys; false when it did not come or stayed.
bool answer(const E2eApp& app, const QString& title, const QStringList& keys)
{
    const QString box = app.waitForWindow(title);
    if (box.isEmpty())
        return false;
    E2eApp::settle(300);
    pointAt(app, box, QPoint(app.geometry(box).width() / 2, 10));
    for (const QString& key : keys)
        app.key(key);
    return app.waitForWindowGone(title);
}

QStringList backups(const E2eApp& app)
{
    return QDir(QDir(app.runDir()).filePath(QStringLiteral("备份"))).entryList(QDir::Files, QDir::Name);
}

QString backupPath(const E2eApp& app, const QString& name)
{
    return QDir(QDir(app.runDir()).filePath(QStringLiteral("备份"))).filePath(name);
}
} // namespace

void E2eWipe::strayKeysAfterDecliningEraseNothing()
{
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");
    QVERIFY(fillBank(app));
    const QList<QStringList> before = bank(app.dbPath());
    QCOMPARE(before.size(), 5);

    // A fresh start: the window made active gives the focus to the first
    // button, 题库管理; a Space opens no page (the click below still finds
    // the Home page's button).
    app.click(QPoint(500, 18)); // the title bar
    app.key(QStringLiteral("space"));

    // Each declined with a key on its box's default button, then the stray
    // keys with the pointer still where the button was clicked.
    for (const auto& [button, title, decline] : {std::tuple{kInitButton, kInitTitle, QStringLiteral("Return")},
                                                 std::tuple{kResetButton, kResetTitle, QStringLiteral("space")}}) {
        app.click(button);
        QVERIFY2(answer(app, title, {decline}), qPrintable(title + QStringLiteral(" was not answered")));
        QCOMPARE(bank(app.dbPath()), before);
        pointAt(app, app.mainWindow(), button);
        for (const char* key : {"space", "space", "Return", "Return"}) {
            app.key(QString::fromLatin1(key));
            QVERIFY2(app.waitForWindow(title, 500).isEmpty(),
                     qPrintable(QStringLiteral("%1 asked again after %2").arg(title, QLatin1String(key))));
        }
        QCOMPARE(bank(app.dbPath()), before);
    }
    QVERIFY(backups(app).isEmpty());

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY2(app.waitForExit(), "the program did not end");
}

void E2eWipe::confirmedWipesKeepACopy()
{
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");
    QVERIFY(fillBank(app));
    const QList<QStringList> before = bank(app.dbPath());

    // 是 is one Tab away from the focused 否.
    app.click(kResetButton);
    QVERIFY2(answer(app, kResetTitle, {QStringLiteral("Tab"), QStringLiteral("space")}),
             "题库初始化 was not confirmed");
    QVERIFY2(answer(app, kNoticeTitle, {QStringLiteral("Return")}), "no notice after 题库初始化");
    const QList<QStringList> reset = bank(app.dbPath());
    QCOMPARE(query(app.dbPath(), QStringLiteral("select count(*) from tiku where keyong or usetime <> ''")),
             (QList<QStringList>{{"0"}}));
    QCOMPARE(backups(app).size(), 1);
    QCOMPARE(bank(backupPath(app, backups(app).first())), before);

    app.click(kInitButton);
    QVERIFY2(answer(app, kInitTitle, {QStringLiteral("Tab"), QStringLiteral("space")}), "系统初始化 was not confirmed");
    QVERIFY2(answer(app, kNoticeTitle, {QStringLiteral("Return")}), "no notice after 系统初始化");
    QCOMPARE(query(app.dbPath(), QStringLiteral("select count(*) from tiku")), (QList<QStringList>{{"0"}}));
    const QStringList copies = backups(app);
    QCOMPARE(copies.size(), 2);
    QCOMPARE(bank(backupPath(app, copies.first())), before);
    QCOMPARE(bank(backupPath(app, copies.last())), reset);
    QCOMPARE(query(backupPath(app, copies.last()), QStringLiteral("pragma integrity_check")),
             (QList<QStringList>{{"ok"}}));

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY2(app.waitForExit(), "the program did not end");
}

QTEST_MAIN(E2eWipe)
#include "e2e_wipe.moc"
