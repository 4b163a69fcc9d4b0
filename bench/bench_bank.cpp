// How the bank's two bulk paths compare with the bare engine doing the same
// work in the same run: reloading the question list of a 100,000-question
// bank, and batch-importing 1,000 pictures. Prints the times and the ratios.
#include "app/AppState.h"
#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "bank/BankPage.h"
#include "bank/QuestionStore.h"
#include "db/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// Rows written by fillBank and later listed by the reload and by rawRead; kBatchSize is the number
// of picture paths each import round inserts.
constexpr int kBankSize = 100000;
constexpr int kBatchSize = 1000;
// Each bestOf call runs prepare and work this many times and keeps only the fastest round.
constexpr int kRounds = 5;

// The best of a few rounds, in milliseconds.
double bestOf(const std::function<void()>& prepare, const std::function<void()>& work)
{
    // Starts above any real time, so the first round always replaces it.
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        // prepare runs before the timer starts, so resetting state (for the import, writing an
        // empty bank again) is not counted in the figure.
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        // Nanoseconds divided by 1e6 give milliseconds with a fraction; e.g. 12,345,678 ns becomes
        // 12.345678 ms.
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void exec(sqlite3* db, const char* sql)
{
    // Any error from sqlite3_exec is dropped: there is no callback and no error message pointer.
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

sqlite3* openRaw(const QString& path)
{
    sqlite3* db = nullptr;
    // The caller owns the returned handle and closes it with sqlite3_close.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

void fillBank(const QString& path)
{
    sqlite3* db = openRaw(path);
    // One transaction around all 100,000 inserts, so the rows are committed once at COMMIT rather
    // than one statement at a time.
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    // Prepared once and bound again for every row; the sqlite3_reset after each step lets the same
    // statement run again.
    sqlite3_prepare_v2(db, "insert into tiku (kemu,tihao,tihaoid,lujing,keyong,usetime) values (?,?,?,?,?,?)", -1, &st,
                       nullptr);
    for (int i = 0; i < kBankSize; ++i) {
        // i % 20 spreads the rows over 20 subject names, and i % 100, padded to two digits, is
        // appended to form the question number; e.g. row 1234 gets subject suffix 14 and the
        // digits 34.
        const QByteArray kemu = QStringLiteral("科目%1").arg(i % 20).toUtf8();
        const QByteArray tihao = QStringLiteral("科目%1%2").arg(i % 20).arg(i % 100, 2, 10, QLatin1Char('0')).toUtf8();
        const QByteArray picture = QStringLiteral("题库\\%1.jpg").arg(QString::fromUtf8(tihao)).toUtf8();
        sqlite3_bind_text(st, 1, kemu.constData(), int(kemu.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, tihao.constData(), int(tihao.size()), SQLITE_TRANSIENT);
        // The last two bytes of tihao are the two ASCII digits added above, so binding exactly 2
        // bytes gives the question id; SQLITE_TRANSIENT copies them at once, before the temporary
        // from right(2) is destroyed.
        sqlite3_bind_text(st, 3, tihao.right(2).constData(), 2, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, picture.constData(), int(picture.size()), SQLITE_TRANSIENT);
        // Every third row gets 1 and a fixed usetime text; every other row gets 0 and a NULL
        // usetime.
        sqlite3_bind_int(st, 5, i % 3 == 0);
        if (i % 3 == 0)
            sqlite3_bind_text(st, 6, "2024年3月5日14时7分9秒", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 6);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// The floor of a reload: stepping through every row and copying its texts.
void rawRead(const QString& path)
{
    sqlite3* db = openRaw(path);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select * from tiku", -1, &st, nullptr);
    // Reserving room for 7 cells per row keeps vector growth out of the timed read; 7 is also the
    // number of columns copied from each row below.
    std::vector<QString> cells;
    cells.reserve(size_t(kBankSize) * 7);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 7; ++c)
            cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The floor of an import: one prepared insert per file in one transaction.
void rawInsert(const QString& path, const QStringList& files)
{
    sqlite3* db = openRaw(path);
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into tiku (kemu,tihao,tihaoid,lujing) values (?,?,?,?)", -1, &st, nullptr);
    for (const QString& file : files) {
        // completeBaseName drops the .jpg suffix, so 语文0007.jpg gives the name 语文0007 and, through
        // right(2), the id 07.
        const QByteArray name = QFileInfo(file).completeBaseName().toUtf8();
        // The full path is stored exactly as given, not in the relative backslash form that
        // fillBank writes.
        const QByteArray stored = file.toUtf8();
        // SQLITE_STATIC is enough for a string literal, which outlives the statement.
        sqlite3_bind_text(st, 1, "语文", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, name.right(2).constData(), 2, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, stored.constData(), int(stored.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}
} // namespace

int main(int argc, char** argv)
{
    // When no platform is set, the offscreen one is used, so the run needs no display; a value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The order matters: the run directory is set first, then the session path and the template
    // are taken from appState().dbPath, and only after that is the bank filled through the C API.
    setRunDirectory(dir.path());
    db::setSessionPath(appState().dbPath);
    dialogs::setScripted(true);
    db::writeDatabaseTemplate(appState().dbPath);
    fillBank(appState().dbPath);

    MainWindow window;
    BankPage* page = window.bankPage();
    // No preparation between rounds: each reload lists the same unchanged bank.
    const double reload = bestOf([] {}, [page] { page->reloadQuestionList(); });
    const double readFloor = bestOf([] {}, [] { rawRead(appState().dbPath); });
    // rowCount shows how many rows the reload actually listed; the ratio reload / floor is how
    // many times slower the page is than the bare read.
    std::printf("reload of %d questions: %.1f ms, engine floor %.1f ms, ratio %.2f (rows listed: %d)\n", kBankSize,
                reload, readFloor, reload / readFloor, page->rowCount());

    QStringList files;
    // No picture files are written here; the list only holds paths such as 题库/语文0007.jpg for i = 7
    // (four digits, zero-padded).
    for (int i = 0; i < kBatchSize; ++i)
        files << QDir(dir.path()).filePath(QStringLiteral("题库/语文%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    // Closes every connection and then writes the template again, so each import round starts from
    // the same empty bank and not from one that holds the last round's 1,000 rows.
    const auto emptyBank = [] {
        db::closeAll();
        db::writeDatabaseTemplate(appState().dbPath);
    };
    // Opening and closing the session fall inside the timed work, just as rawInsert's own open and
    // close fall inside the floor.
    const double import = bestOf(emptyBank, [&files] {
        db::openSession();
        bank::insertQuestions(QStringLiteral("语文"), files);
        db::closeAll();
    });
    const double insertFloor = bestOf(emptyBank, [&files] { rawInsert(appState().dbPath, files); });
    std::printf("batch import of %d files: %.1f ms, engine floor %.1f ms, ratio %.2f\n", kBatchSize, import,
                insertFloor, import / insertFloor);
    return 0;
}
