// The bank: the question list read at three sizes, and a batch import.

#include "Suite.h"

#include "bank/BankPage.h"
#include "bank/BatchForm.h"
#include "bank/EditPage.h"
#include "base/AppState.h"
#include "db/Database.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTableView>

#include <array>
#include <string>

namespace bench {

namespace {

// The floor of the question list: the same rows read with the C API into memory.
qint64 readRowsNs(const QString& dbFile, size_t* rowCount)
{
    // The timer starts before the connection opens, so opening the file counts toward the floor.
    // The connection closes only after return, so closing it does not count.
    const qint64 start = monotonicNs();
    std::vector<std::array<std::string, 7>> rows;
    Sqlite db(dbFile);
    sqlite3_stmt* select = nullptr;
    // If prepare fails, select stays null. The loop then reads no rows, and the caller sees a row
    // count that does not match and skips the figure.
    sqlite3_prepare_v2(db.handle, "SELECT ID,kemu,tihao,tihaoid,lujing,keyong,usetime FROM tiku", -1, &select, nullptr);
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        std::array<std::string, 7> row;
        for (int c = 0; c < 7; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
            // A NULL column has no text, so that field keeps its empty string. The length comes
            // from sqlite3_column_bytes, read after the text conversion, so it is the byte count
            // of that text.
            if (text)
                row[size_t(c)].assign(text, size_t(sqlite3_column_bytes(select, c)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    const qint64 elapsed = monotonicNs() - start;
    *rowCount = rows.size();
    return elapsed;
}

} // namespace

// 2. reloadQuestionList at three sizes, and how its cost grows.
void Suite::measureReload()
{
    progress(QStringLiteral("question list reload"));
    MainWindow& w = window();
    BankPage* bank = w.bankPage();
    // Each size names a prepared bank folder, the row count the list must show, its timed runs
    // after one warm-up, and the label used in names.
    struct Size {
        QString dir;
        int rows;
        int runs;
        QString label;
    };
    const std::vector<Size> sizes{{QStringLiteral("bank1k"), 1000, 11, QStringLiteral("1,000")},
                                  {QStringLiteral("bank10k"), 10000, 11, QStringLiteral("10,000")},
                                  {QStringLiteral("bank100k"), 100000, 9, QStringLiteral("100,000")}};
    std::vector<Figure> sized;
    for (const Size& s : sizes) {
        Figure f;
        f.id = QStringLiteral("reload_%1").arg(s.rows);
        f.name = QStringLiteral("reloadQuestionList, %1 questions").arg(s.label);
        f.unit = QStringLiteral("ms");
        // Only the 100,000-row list gets a real bound. The two smaller sizes are reported with an
        // infinite target.
        f.target = s.rows == 100000 ? 3.0 : INFINITY;
        f.note = QStringLiteral("ours: the call and the list's repaint on the shown Bank page; floor: "
                                "SELECT * with the C API into std::vector of std::string rows");
        // The application is pointed at this size's bank before dbPath is read, so the floor reads
        // the same file the page shows.
        useRunDirectory(runDir(s.dir));
        const QString dbFile = appState().dbPath;
        // Entering the page and waiting for its paint puts the first load outside the timed runs.
        bank->enter();
        waitForPaint(bank->questionView()->viewport());
        // A skipped size is pushed to sized as well. This keeps sized[i] lined up with sizes[i]
        // for the growth figures below.
        if (bank->rowCount() != s.rows) {
            f.skip(QStringLiteral("not measured: the list shows %1 rows, not %2").arg(bank->rowCount()).arg(s.rows));
            figures.push_back(f);
            sized.push_back(f);
            continue;
        }
        std::vector<double> snapshots;
        for (int run = -1; run < s.runs; ++run) {
            // The counter is made before the reload, so only paints that follow the call count
            // toward ending the timed span.
            PaintCounter painted(bank->questionView()->viewport());
            const qint64 start = monotonicNs();
            bank->reloadQuestionList();
            // What the reload left for later (layout, the repaint) is part of its cost.
            waitUntil([&] { return painted.count() > 0; }, 5000);
            const qint64 ours = monotonicNs() - start;
            size_t floorRows = 0;
            // The floor is read straight after each timed reload, in the same run, so both sides
            // see the same state of the disk.
            const qint64 floor = readRowsNs(dbFile, &floorRows);
            if (floorRows != size_t(s.rows)) {
                f.skip(QStringLiteral("not measured: the C API read %1 rows").arg(floorRows));
                break;
            }
            // The share of the database layer's snapshot, for the analysis.
            db::openSession();
            const qint64 snapshotStart = monotonicNs();
            db::recordset().open(QStringLiteral("tiku"), db::DbRecordset::Table);
            const qint64 snapshot = monotonicNs() - snapshotStart;
            db::closeAll();
            // Run -1 warms both sides and the snapshot; all three of its times are dropped.
            if (run >= 0) {
                f.ours.push_back(toMs(ours));
                f.floor.push_back(toMs(floor));
                snapshots.push_back(toMs(snapshot));
            }
        }
        if (f.reason.isEmpty()) {
            f.finish();
            // The snapshot median is added to the note only. It is not part of the figure's value.
            f.note += QStringLiteral("; of ours, DbRecordset::open alone: %1 ms").arg(median(snapshots), 0, 'f', 1);
        }
        figures.push_back(f);
        sized.push_back(f);
    }
    // Adjacent sizes are paired, giving 1,000→10,000 and 10,000→100,000. For example, a 10,000-row
    // median of 20 ms and a 100,000-row median of 200 ms give a growth of 10, within the target of
    // 12 for ten times the rows.
    for (size_t i = 1; i < sized.size(); ++i) {
        Figure g;
        g.id = QStringLiteral("reload_growth_%1_%2").arg(sizes[i - 1].rows).arg(sizes[i].rows);
        g.name = QStringLiteral("reload growth %1 -> %2 (10x rows)").arg(sizes[i - 1].label, sizes[i].label);
        g.unit = QStringLiteral("ms");
        g.target = 12.0;
        g.note = QStringLiteral("ours: the larger list's median; floor: the smaller list's median (both ours)");
        // The growth is only defined when both sizes were measured. Otherwise the figure is
        // skipped with the shared reason.
        if (!sized[i - 1].measured || !sized[i].measured) {
            g.skip(QStringLiteral("not measured: a size was not measured"));
        } else {
            g.ours = sized[i].ours;
            g.floor = sized[i - 1].ours;
            g.finish();
            // The C API floor's growth is divided the same way for comparison, from the floor
            // medians that finish() filled in.
            g.note += QStringLiteral("; the C API floor grows %1x over the same step")
                          .arg(sized[i].floorMedian / sized[i - 1].floorMedian, 0, 'f', 2);
        }
        figures.push_back(g);
    }
    // The page is reset to the 1,000-row bank with no selection, so later figures find the state
    // they expect.
    bank->questionView()->clearSelection();
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    bank->reloadQuestionList();
}

// 3. Batch import of 1,000 picture files.
void Suite::measureImport()
{
    progress(QStringLiteral("batch import"));
    Figure f;
    f.id = QStringLiteral("batch_import_1000");
    f.name = QStringLiteral("batch import of 1,000 picture files");
    f.unit = QStringLiteral("ms");
    f.target = 3.0;
    f.note = QStringLiteral("ours: the form's 批量添加 handler (insert, report box scripted, list reload) on a bank "
                            "without questions; floor: the same rows, C API, one transaction, prepared statement");

    const QString dir = runDir(QStringLiteral("import"));
    // The pictures sit under 题库/物理 inside the data folder. The floor's lujing column is built
    // relative to that folder.
    const QString pictures = dir + QStringLiteral("/题库/物理");
    QDir().mkpath(pictures);
    QStringList files;
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    for (int i = 1; i <= 1000; ++i) {
        // Names are zero-padded to four digits. For example, i=7 gives 物理0007.jpg.
        const QString path = pictures + QStringLiteral("/物理%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!small.save(path, "JPG", 90)) {
            f.skip(QStringLiteral("not measured: could not write ") + path);
            figures.push_back(f);
            return;
        }
        files << path;
    }
    // A blank bank with the subjects, copied afresh before every run.
    const QString blank = runDir(QStringLiteral("import-blank"));
    // The blank bank has the subjects and no questions. It is copied over the data folder's
    // tiku.mdb before each run and over the floor file.
    if (!makeBank(blank, 0)) {
        f.skip(QStringLiteral("not measured: could not write the blank bank"));
        figures.push_back(f);
        return;
    }
    const QString blankFile = blank + QStringLiteral("/tiku.mdb");
    const QString floorFile = runDir(QStringLiteral("import-floor.mdb"));

    MainWindow& w = window();
    // With scripted dialogs, the file picker returns the list set by setNextFiles and the report
    // box does not block the timed handler.
    dialogs::setScripted(true);
    const QString subject = QStringLiteral("物理");
    for (int run = -1; run < 7; ++run) {
        // Ours.
        db::closeAll();
        QFile::remove(dir + QStringLiteral("/tiku.mdb"));
        QFile::copy(blankFile, dir + QStringLiteral("/tiku.mdb"));
        useRunDirectory(dir);
        w.editPage()->enterBatch();
        bank::BatchForm* form = w.editPage()->batchForm();
        QComboBox* combo = form->subjectCombo();
        combo->setCurrentIndex(combo->findText(subject));
        dialogs::setNextFiles(files);
        form->chooseBatchFiles();
        dialogs::clearShownMessages();
        // Events that choosing files left pending are handled before the timer starts, so they are
        // not charged to the import.
        QCoreApplication::processEvents();
        const qint64 start = monotonicNs();
        form->importBatch();
        // Work that the import queued, such as the list reload, runs before the timer stops, so it
        // counts toward ours.
        QCoreApplication::processEvents();
        const qint64 ours = monotonicNs() - start;
        int stored = 0;
        {
            // A separate connection counts the stored rows after the timed side. The check covers
            // the rows, not the time.
            Sqlite check(dir + QStringLiteral("/tiku.mdb"));
            sqlite3_stmt* count = nullptr;
            sqlite3_prepare_v2(check.handle, "SELECT count(*) FROM tiku WHERE kemu='物理'", -1, &count, nullptr);
            if (count && sqlite3_step(count) == SQLITE_ROW)
                stored = sqlite3_column_int(count, 0);
            sqlite3_finalize(count);
        }
        // The run is rejected if the subject combo no longer shows 物理, even when all 1,000 rows
        // were stored.
        if (stored != 1000 || combo->currentText() != subject) {
            f.skip(QStringLiteral("not measured: the import stored %1 of 1,000 rows").arg(stored));
            break;
        }

        // The floor: the same texts the application stores.
        QFile::remove(floorFile);
        QFile::copy(blankFile, floorFile);
        std::vector<std::array<QByteArray, 3>> rows;
        for (const QString& path : files) {
            // chopped(4) removes ".jpg". For 物理0007.jpg this gives tihao 物理0007, tihaoid "07" from
            // right(2), and lujing 题库/物理/物理0007.jpg.
            const QString stem = path.section(QLatin1Char('/'), -1).chopped(4);
            rows.push_back({stem.toUtf8(), stem.right(2).toUtf8(), QDir(dir).relativeFilePath(path).toUtf8()});
        }
        const QByteArray kemu = subject.toUtf8();
        // The texts are built before the timer starts. The timed floor covers opening the file,
        // the transaction and the connection's close at the end of the block.
        const qint64 floorStart = monotonicNs();
        {
            Sqlite db(floorFile);
            db.exec("BEGIN");
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db.handle, "INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES (?,?,?,?)", -1, &insert,
                               nullptr);
            for (const auto& row : rows) {
                // SQLITE_STATIC works here because kemu and rows outlive the statement, which is
                // finalized within the block.
                sqlite3_bind_text(insert, 1, kemu.constData(), int(kemu.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, row[0].constData(), int(row[0].size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, row[1].constData(), int(row[1].size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, row[2].constData(), int(row[2].size()), SQLITE_STATIC);
                sqlite3_step(insert);
                // Reset lets the one prepared statement run again for the next row. The four
                // values are bound afresh each time.
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            db.exec("COMMIT");
        }
        const qint64 floor = monotonicNs() - floorStart;
        if (run >= 0) {
            f.ours.push_back(toMs(ours));
            f.floor.push_back(toMs(floor));
        }
    }
    // Dialogs go back to normal and the application returns to the 1,000-row bank and the home
    // page for the figures that follow.
    dialogs::setScripted(false);
    if (f.reason.isEmpty())
        f.finish();
    figures.push_back(f);
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    w.goHome();
}

} // namespace bench
