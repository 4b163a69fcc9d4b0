// The benchmark suite. Every figure is a ratio (or a difference) against a
// floor measured in the same run on the same generated data, because
// absolute times on a shared machine drift. Runs of ours and of the floor
// alternate, and each side keeps its median.
//
//   bench_suite --floor <bench_floor> [--json <file>]
//
// The same executable is also the child process of the start-up and memory
// figures (--child-startup, --child-memory), doing what the application's
// main() does.

#include "BenchCommon.h"
#include "TestSupport.h"

#include "bank/AccessImport.h"
#include "bank/BankPage.h"
#include "bank/BatchForm.h"
#include "bank/EditPage.h"
#include "bank/PreviewWindow.h"
#include "base/AppState.h"
#include "db/Database.h"
#include "draw/DrawPage.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "pictures/PicturePath.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"
#include "startup/Launch.h"
#include "startup/SingleInstance.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

#ifndef BENCH_BUILD_TYPE
#define BENCH_BUILD_TYPE "unknown"
#endif

namespace {

using bench::monotonicNs;
using bench::processCpuNs;

const QStringList kSubjects{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                            QStringLiteral("物理")};
const QSize kPhotoSize(6000, 4000);
const QSize kViewerBox(1364, 730); // the viewer's picture box on a 1366x768 screen

double toMs(qint64 ns)
{
    return double(ns) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void progress(const QString& what)
{
    std::fprintf(stderr, "bench: %s\n", what.toUtf8().constData());
    std::fflush(stderr);
}

// Dispatches events until done() holds or the time is up. The timer wakes
// the dispatcher, so the wait sleeps instead of spinning.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(10);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    QWidget* m_widget;
    int m_count = 0;
};

bool waitForPaint(QWidget* widget, int timeoutMs = 10000)
{
    PaintCounter counter(widget);
    widget->update();
    return waitUntil([&] { return counter.count() > 0; }, timeoutMs);
}

// ---------------------------------------------------------------- data

struct Sqlite {
    sqlite3* handle = nullptr;
    explicit Sqlite(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            handle = nullptr;
        }
    }
    ~Sqlite() { sqlite3_close(handle); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;
    bool exec(const char* sql) const
    {
        return handle && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

QString subjectOf(int row)
{
    return kSubjects.at(row % kSubjects.size());
}

QString labelOf(int row)
{
    return subjectOf(row) + QStringLiteral("%1").arg(row / kSubjects.size() + 1, 5, 10, QLatin1Char('0'));
}

// A run directory holding a tiku.mdb with the four subjects and `rows`
// questions, written with the C API in one transaction.
bool makeBank(const QString& dir, int rows, const std::function<QString(int)>& pathOf = {})
{
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/tiku.mdb");
    QFile::remove(file);
    if (!db::writeDatabaseTemplate(file))
        return false;
    Sqlite db(file);
    if (!db.exec("BEGIN"))
        return false;
    for (const QString& subject : kSubjects) {
        const QByteArray sql = "INSERT INTO kemu (name) VALUES ('" + subject.toUtf8() + "')";
        if (!db.exec(sql.constData()))
            return false;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db.handle, "INSERT INTO tiku (kemu,tihao,tihaoid,lujing,keyong,usetime) VALUES (?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    if (!insert)
        return false;
    bool ok = true;
    for (int row = 0; row < rows && ok; ++row) {
        const QString label = labelOf(row);
        const QByteArray kemu = subjectOf(row).toUtf8();
        const QByteArray tihao = label.toUtf8();
        const QByteArray tihaoid = label.right(2).toUtf8();
        const QByteArray lujing =
            (pathOf ? pathOf(row) : QStringLiteral("题库/%1/%2.jpg").arg(subjectOf(row), label)).toUtf8();
        const bool used = row % 5 == 0;
        sqlite3_bind_text(insert, 1, kemu.constData(), int(kemu.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, tihao.constData(), int(tihao.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, tihaoid.constData(), int(tihaoid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, lujing.constData(), int(lujing.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, used ? 1 : 0);
        if (used)
            sqlite3_bind_text(insert, 6, "2024/3/5 14:07:09", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, 6);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok && db.exec("COMMIT");
}

// One octave of value noise: random values on a lattice of `cell` pixels,
// interpolated between them.
void addNoiseOctave(std::vector<float>& plane, int width, int height, int cell, float amplitude, quint32 seed)
{
    const int gridWidth = width / cell + 2;
    const int gridHeight = height / cell + 2;
    std::vector<float> grid(size_t(gridWidth) * size_t(gridHeight));
    quint32 state = seed * 2654435761u + 1;
    for (float& v : grid) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        v = (float(state & 0xffff) / 65535.f - 0.5f) * 2 * amplitude;
    }
    for (int y = 0; y < height; ++y) {
        const float fy = float(y % cell) / float(cell);
        const float* top = &grid[size_t(y / cell) * size_t(gridWidth)];
        const float* bottom = top + gridWidth;
        float* row = &plane[size_t(y) * size_t(width)];
        for (int x = 0; x < width; ++x) {
            const int gx = x / cell;
            const float fx = float(x % cell) / float(cell);
            const float a = top[gx] + (top[gx + 1] - top[gx]) * fx;
            const float b = bottom[gx] + (bottom[gx + 1] - bottom[gx]) * fx;
            row[x] += a + (b - a) * fy;
        }
    }
}

// A photograph-like picture: detail at every scale with more strength at the
// coarse ones (as in natural scenes), colour casts, and a sensor's fine grain.
// At quality 90 it makes a file of about 4.5 MB, of a camera photo's kind.
bool makePhoto(const QString& path, int seed)
{
    const int width = kPhotoSize.width();
    const int height = kPhotoSize.height();
    std::vector<float> plane(size_t(width) * size_t(height), 0.f);
    quint32 octaveSeed = quint32(seed) * 100 + 1;
    for (int cell : {2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610})
        addNoiseOctave(plane, width, height, cell, 6.f * std::sqrt(float(cell)), octaveSeed++);
    QImage image(kPhotoSize, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    quint32 state = 7 + quint32(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* row = &plane[size_t(y) * size_t(width)];
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = int(state % 7) - 3;
            const int v = 120 + int(row[x]) + grain;
            line[x] = qRgb(qBound(0, v + x * 30 / width, 255), qBound(0, v - 5, 255),
                           qBound(0, v + 10 - y * 30 / height, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(image);
}

// Runs a program to its end; the wall time in ns, or -1.
qint64 runProcess(const QStringList& command)
{
    std::vector<QByteArray> bytes;
    for (const QString& part : command)
        bytes.push_back(QFile::encodeName(part));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const qint64 start = monotonicNs();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return monotonicNs() - start;
}

// The full decode of the floor: djpeg writes every pixel, to nowhere.
qint64 djpegNs(const QString& photo)
{
    return runProcess({QStringLiteral("djpeg"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), photo});
}

// ---------------------------------------------------------------- figures

struct Figure {
    QString id;
    QString name;
    QString unit;           // of ours and floor
    QString kind = "ratio"; // "ratio": ours / floor; "difference": ours - floor
    double target = 0;
    bool measured = false;
    QString reason; // why not measured
    QString note;
    std::vector<double> ours;
    std::vector<double> floor;
    double oursMedian = 0;
    double floorMedian = 0;
    double value = 0;
    bool met = false;

    void finish()
    {
        measured = true;
        oursMedian = median(ours);
        floorMedian = median(floor);
        value = kind == QLatin1String("difference") ? oursMedian - floorMedian : oursMedian / floorMedian;
        met = std::isfinite(value) && value <= target;
    }
    void skip(const QString& why)
    {
        measured = false;
        reason = why;
    }
};

struct ChildResult {
    bool ok = false;
    double paintedMs = 0;
    double peakMb = 0;
    std::map<QString, double> stagesMs; // since the launch
    QString error;
};

ChildResult runChild(const QString& program, const QStringList& arguments)
{
    ChildResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 start = monotonicNs();
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.error = QStringLiteral("%1 did not finish").arg(program);
        return result;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("BENCH ")))
            continue;
        qint64 painted = 0;
        qint64 peak = 0;
        for (const QString& field : line.mid(6).split(QLatin1Char(' '))) {
            if (field.startsWith(QLatin1String("painted_ns=")))
                painted = field.mid(11).toLongLong();
            else if (field.startsWith(QLatin1String("hwm_kb=")))
                peak = field.mid(7).toLongLong();
            else if (field.startsWith(QLatin1String("stage_")) && field.contains(QLatin1String("_ns=")))
                result.stagesMs[field.mid(6, field.indexOf(QLatin1String("_ns=")) - 6)] =
                    toMs(field.section(QLatin1Char('='), 1).toLongLong() - start);
        }
        result.ok = painted > 0 && peak > 0;
        result.paintedMs = toMs(painted - start);
        result.peakMb = double(peak) / 1024.0;
    }
    if (!result.ok)
        result.error = QStringLiteral("%1 %2 reported nothing: %3")
                           .arg(program, arguments.join(QLatin1Char(' ')),
                                QString::fromUtf8(process.readAllStandardError()).left(300));
    return result;
}

class Suite {
public:
    Suite(const QString& workDir, const QString& floorProgram) : m_dir(workDir), m_floorProgram(floorProgram) {}

    bool prepareData();
    void measureStartUp();
    void measureReload();
    void measureImport();
    void measurePicture();
    void measurePaging();
    void measureDraw();
    void measureViewerOpen();
    void measureMemory();
    void measureAccess();

    std::vector<Figure> figures;

private:
    QString runDir(const QString& name) const { return m_dir + QLatin1Char('/') + name; }
    MainWindow& window();
    void useRunDirectory(const QString& dir);

    QString m_dir;
    QString m_floorProgram;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_photos; // full paths
    QString m_dataError;
};

bool Suite::prepareData()
{
    progress(QStringLiteral("generating banks and pictures in %1").arg(m_dir));
    for (const auto& [name, rows] : std::vector<std::pair<QString, int>>{{QStringLiteral("bank1k"), 1000},
                                                                         {QStringLiteral("bank10k"), 10000},
                                                                         {QStringLiteral("bank100k"), 100000}}) {
        if (!makeBank(runDir(name), rows)) {
            m_dataError = QStringLiteral("could not write the bank ") + name;
            return false;
        }
    }
    QDir().mkpath(runDir(QStringLiteral("photos")));
    for (int i = 0; i < 3; ++i) {
        const QString path = runDir(QStringLiteral("photos/photo%1.jpg").arg(i + 1));
        if (!makePhoto(path, i)) {
            m_dataError = QStringLiteral("could not write ") + path;
            return false;
        }
        m_photos << path;
    }
    return true;
}

MainWindow& Suite::window()
{
    if (!m_window) {
        useRunDirectory(runDir(QStringLiteral("bank1k")));
        m_window = std::make_unique<MainWindow>();
        m_window->startUp();
        showCentred(*m_window);
        waitForPaint(m_window.get());
    }
    return *m_window;
}

void Suite::useRunDirectory(const QString& dir)
{
    db::closeAll();
    setRunDirectory(dir);
    db::setSessionPath(appState().dbPath);
}

// 1. Process start to the main window's first painted frame.
void Suite::measureStartUp()
{
    Figure f;
    f.id = QStringLiteral("startup");
    f.name = QStringLiteral("start-up to first painted frame, 10,000 questions");
    f.unit = QStringLiteral("ms");
    f.target = 1.3;
    f.note = QStringLiteral("our child does what main() does, with the bank given by --data-dir; the floor is a bare "
                            "frameless QWidget 1024x720 painting one line of Chinese text in the design face");
    progress(QStringLiteral("start-up"));
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList ourArgs{QStringLiteral("--child-startup"), runDir(QStringLiteral("bank10k"))};
    const int runs = 21; // a start-up is short and noisy
    std::map<QString, std::vector<double>> ourStages;
    std::map<QString, std::vector<double>> floorStages;
    for (int run = -1; run < runs; ++run) { // run -1 warms the file cache
        const ChildResult ours = runChild(self, ourArgs);
        const ChildResult floor = runChild(m_floorProgram, {});
        if (!ours.ok || !floor.ok) {
            f.skip(QStringLiteral("not measured: ") + (ours.ok ? floor.error : ours.error));
            figures.push_back(f);
            return;
        }
        if (run >= 0) {
            f.ours.push_back(ours.paintedMs);
            f.floor.push_back(floor.paintedMs);
            for (const auto& [name, ms] : ours.stagesMs)
                ourStages[name].push_back(ms);
            for (const auto& [name, ms] : floor.stagesMs)
                floorStages[name].push_back(ms);
        }
    }
    // Where the time goes: each stage's median end, in ms since the launch.
    const auto stageText = [](const std::map<QString, std::vector<double>>& stages) {
        std::vector<std::pair<double, QString>> ordered;
        for (const auto& [name, samples] : stages)
            ordered.emplace_back(median(samples), name);
        std::sort(ordered.begin(), ordered.end());
        QStringList parts;
        for (const auto& [ms, name] : ordered)
            parts << QStringLiteral("%1 %2").arg(name).arg(ms, 0, 'f', 1);
        return parts.join(QStringLiteral(", "));
    };
    f.note += QStringLiteral("; stage ends, median ms since launch: ours ") + stageText(ourStages) +
              QStringLiteral("; floor ") + stageText(floorStages);
    f.finish();
    figures.push_back(f);
}

// The floor of the question list: the same rows read with the C API into memory.
qint64 readRowsNs(const QString& dbFile, size_t* rowCount)
{
    const qint64 start = monotonicNs();
    std::vector<std::array<std::string, 7>> rows;
    Sqlite db(dbFile);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db.handle, "SELECT ID,kemu,tihao,tihaoid,lujing,keyong,usetime FROM tiku", -1, &select, nullptr);
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        std::array<std::string, 7> row;
        for (int c = 0; c < 7; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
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

// 2. reloadQuestionList at three sizes, and how its cost grows.
void Suite::measureReload()
{
    progress(QStringLiteral("question list reload"));
    MainWindow& w = window();
    BankPage* bank = w.bankPage();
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
        f.target = s.rows == 100000 ? 3.0 : INFINITY;
        f.note = QStringLiteral("ours: the call and the list's repaint on the shown Bank page; floor: "
                                "SELECT * with the C API into std::vector of std::string rows");
        useRunDirectory(runDir(s.dir));
        const QString dbFile = appState().dbPath;
        bank->enter();
        waitForPaint(bank->questionView()->viewport());
        if (bank->rowCount() != s.rows) {
            f.skip(QStringLiteral("not measured: the list shows %1 rows, not %2").arg(bank->rowCount()).arg(s.rows));
            figures.push_back(f);
            sized.push_back(f);
            continue;
        }
        std::vector<double> snapshots;
        for (int run = -1; run < s.runs; ++run) {
            PaintCounter painted(bank->questionView()->viewport());
            const qint64 start = monotonicNs();
            bank->reloadQuestionList();
            // What the reload left for later (layout, the repaint) is part of its cost.
            waitUntil([&] { return painted.count() > 0; }, 5000);
            const qint64 ours = monotonicNs() - start;
            size_t floorRows = 0;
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
            if (run >= 0) {
                f.ours.push_back(toMs(ours));
                f.floor.push_back(toMs(floor));
                snapshots.push_back(toMs(snapshot));
            }
        }
        if (f.reason.isEmpty()) {
            f.finish();
            f.note += QStringLiteral("; of ours, DbRecordset::open alone: %1 ms").arg(median(snapshots), 0, 'f', 1);
        }
        figures.push_back(f);
        sized.push_back(f);
    }
    for (size_t i = 1; i < sized.size(); ++i) {
        Figure g;
        g.id = QStringLiteral("reload_growth_%1_%2").arg(sizes[i - 1].rows).arg(sizes[i].rows);
        g.name = QStringLiteral("reload growth %1 -> %2 (10x rows)").arg(sizes[i - 1].label, sizes[i].label);
        g.unit = QStringLiteral("ms");
        g.target = 12.0;
        g.note = QStringLiteral("ours: the larger list's median; floor: the smaller list's median (both ours)");
        if (!sized[i - 1].measured || !sized[i].measured) {
            g.skip(QStringLiteral("not measured: a size was not measured"));
        } else {
            g.ours = sized[i].ours;
            g.floor = sized[i - 1].ours;
            g.finish();
            g.note += QStringLiteral("; the C API floor grows %1x over the same step")
                          .arg(sized[i].floorMedian / sized[i - 1].floorMedian, 0, 'f', 2);
        }
        figures.push_back(g);
    }
    bank->questionView()->clearSelection();
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    bank->reloadQuestionList();
}

// 8. Start-up conversion of an Access bank of 10,000 questions.
void Suite::measureAccess()
{
    progress(QStringLiteral("Access conversion"));
    Figure f;
    f.id = QStringLiteral("access_convert_10k");
    f.name = QStringLiteral("converting an Access bank of 10,000 questions");
    f.unit = QStringLiteral("ms");
    f.target = 3.0;
    f.note = QStringLiteral("ours: the start-up conversion of a Jet 4 tiku.mdb (read through libmdb, a new database "
                            "in one transaction, the backup, the replace); floor: mdb-schema and mdb-export of the "
                            "same three tables piped into sqlite3 in one transaction (process wall time)");
    const QString dir = runDir(QStringLiteral("access"));
    QDir().mkpath(dir);
    const QString source = runDir(QStringLiteral("access-bank.mdb"));
    if (runProcess({QStringLiteral(BENCH_MKACCESS), QStringLiteral("bank"), source, QStringLiteral("--questions"),
                    QStringLiteral("10000")}) < 0) {
        f.skip(QStringLiteral("not measured: mkaccess could not write the Access bank"));
        figures.push_back(f);
        return;
    }
    const QString floorFile = runDir(QStringLiteral("access-floor.db"));
    const QString floorScript =
        QStringLiteral("{ mdb-schema \"$1\" sqlite; echo 'BEGIN;'; for t in kemu tiku config; do "
                       "mdb-export -I sqlite \"$1\" $t || exit 1; done; echo 'COMMIT;'; } | sqlite3 \"$2\"");
    const QString target = dir + QStringLiteral("/tiku.mdb");
    for (int run = -1; run < 7; ++run) {
        for (const QString& leftover : QDir(dir).entryList(QDir::Files))
            QFile::remove(dir + QLatin1Char('/') + leftover);
        QFile::copy(source, target);
        const qint64 start = monotonicNs();
        const bank::AccessOutcome outcome = bank::convertAccessBank(target);
        const qint64 ours = monotonicNs() - start;
        if (!outcome.written || outcome.questions != 10000) {
            f.skip(QStringLiteral("not measured: the conversion wrote %1 of 10,000 questions").arg(outcome.questions));
            break;
        }
        QFile::remove(floorFile);
        const qint64 floor = runProcess(
            {QStringLiteral("sh"), QStringLiteral("-c"), floorScript, QStringLiteral("sh"), source, floorFile});
        if (floor < 0) {
            f.skip(QStringLiteral("not measured: mdb-export or sqlite3 failed (mdbtools and sqlite3 installed?)"));
            break;
        }
        if (run >= 0) {
            f.ours.push_back(toMs(ours));
            f.floor.push_back(toMs(floor));
        }
    }
    if (f.reason.isEmpty())
        f.finish();
    figures.push_back(f);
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
    const QString pictures = dir + QStringLiteral("/题库/物理");
    QDir().mkpath(pictures);
    QStringList files;
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    for (int i = 1; i <= 1000; ++i) {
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
    if (!makeBank(blank, 0)) {
        f.skip(QStringLiteral("not measured: could not write the blank bank"));
        figures.push_back(f);
        return;
    }
    const QString blankFile = blank + QStringLiteral("/tiku.mdb");
    const QString floorFile = runDir(QStringLiteral("import-floor.mdb"));

    MainWindow& w = window();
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
        QCoreApplication::processEvents();
        const qint64 start = monotonicNs();
        form->importBatch();
        QCoreApplication::processEvents();
        const qint64 ours = monotonicNs() - start;
        int stored = 0;
        {
            Sqlite check(dir + QStringLiteral("/tiku.mdb"));
            sqlite3_stmt* count = nullptr;
            sqlite3_prepare_v2(check.handle, "SELECT count(*) FROM tiku WHERE kemu='物理'", -1, &count, nullptr);
            if (count && sqlite3_step(count) == SQLITE_ROW)
                stored = sqlite3_column_int(count, 0);
            sqlite3_finalize(count);
        }
        if (stored != 1000 || combo->currentText() != subject) {
            f.skip(QStringLiteral("not measured: the import stored %1 of 1,000 rows").arg(stored));
            break;
        }

        // The floor: the same texts the application stores.
        QFile::remove(floorFile);
        QFile::copy(blankFile, floorFile);
        std::vector<std::array<QByteArray, 3>> rows;
        for (const QString& path : files) {
            const QString stem = path.section(QLatin1Char('/'), -1).chopped(4);
            rows.push_back({stem.toUtf8(), stem.right(2).toUtf8(), QDir(dir).relativeFilePath(path).toUtf8()});
        }
        const QByteArray kemu = subject.toUtf8();
        const qint64 floorStart = monotonicNs();
        {
            Sqlite db(floorFile);
            db.exec("BEGIN");
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db.handle, "INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES (?,?,?,?)", -1, &insert,
                               nullptr);
            for (const auto& row : rows) {
                sqlite3_bind_text(insert, 1, kemu.constData(), int(kemu.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, row[0].constData(), int(row[0].size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, row[1].constData(), int(row[1].size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, row[2].constData(), int(row[2].size()), SQLITE_STATIC);
                sqlite3_step(insert);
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
    dialogs::setScripted(false);
    if (f.reason.isEmpty())
        f.finish();
    figures.push_back(f);
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    w.goHome();
}

// 4. The viewer's picture ready to paint.
void Suite::measurePicture()
{
    progress(QStringLiteral("viewer picture"));
    // The same photo as a phone stores it on its side, with the EXIF
    // orientation that turns it upright: decoded at reduced size, then turned.
    const QString photo = m_photos.value(0);
    const QString turned = runDir(QStringLiteral("photos/turned.jpg"));
    QFile source(photo);
    QFile copy(turned);
    if (source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(withOrientation(source.readAll(), 6));
    copy.close();

    // Upright, on its side, and upright on a 2x screen (the same box in
    // logical pixels covers four times the device pixels).
    enum Variant { Upright, Turned, DoubleDensity };
    for (const Variant variant : {Upright, Turned, DoubleDensity}) {
        const bool isTurned = variant == Turned;
        const QString path = isTurned ? turned : photo;
        const QSize box = variant == DoubleDensity ? picture::devicePixels(kViewerBox, 2.0) : kViewerBox;
        Figure f;
        f.id = isTurned                   ? QStringLiteral("picture_decode_turned")
               : variant == DoubleDensity ? QStringLiteral("picture_decode_2x")
                                          : QStringLiteral("picture_decode");
        f.name = isTurned                   ? QStringLiteral("picture decode at display size, 6000x4000 on its side")
                 : variant == DoubleDensity ? QStringLiteral("picture decode at display size on a 2x screen, 6000x4000")
                                            : QStringLiteral("picture decode alone at display size, 6000x4000");
        f.unit = QStringLiteral("ms");
        f.target = INFINITY;
        f.note = QStringLiteral("information for the viewer figure: picture::loadForDisplay(path, %1x%2), the "
                                "viewer box on a 1366x768 screen%3, on the calling thread (the viewer gets it decoded "
                                "during the draw animation); floor: djpeg full decode to /dev/null (process wall "
                                "time)")
                     .arg(box.width())
                     .arg(box.height())
                     .arg(variant == DoubleDensity ? QStringLiteral(" at 200% (its device pixels)") : QString());
        if (isTurned)
            f.note += QStringLiteral("; the file has EXIF orientation 6, so it shows 4000x6000");
        const QString scale = variant == DoubleDensity ? QStringLiteral("1/2") : QStringLiteral("1/4");
        f.note += QStringLiteral("; file %1 MB").arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 1);
        std::vector<double> quarters;
        for (int run = -1; run < 9; ++run) {
            const qint64 start = monotonicNs();
            const QImage image = picture::loadForDisplay(path, box);
            const qint64 ours = monotonicNs() - start;
            const qint64 floor = djpegNs(path);
            if (image.isNull() || floor < 0) {
                f.skip(image.isNull() ? QStringLiteral("not measured: loadForDisplay gave no picture")
                                      : QStringLiteral("not measured: djpeg failed (libjpeg-turbo-progs installed?)"));
                break;
            }
            if (run == -1)
                f.note += QStringLiteral("; decoded to %1x%2").arg(image.width()).arg(image.height());
            // The least a decoder at display size does: libjpeg's own scaled
            // decode, by the largest step that keeps enough pixels.
            const qint64 quarter = runProcess({QStringLiteral("djpeg"), QStringLiteral("-scale"), scale,
                                               QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path});
            if (run >= 0) {
                f.ours.push_back(toMs(ours));
                f.floor.push_back(toMs(floor));
                quarters.push_back(toMs(quarter));
            }
        }
        if (f.reason.isEmpty()) {
            f.finish();
            f.note +=
                QStringLiteral("; reference: djpeg -scale %1 takes %2 ms").arg(scale).arg(median(quarters), 0, 'f', 1);
        }
        figures.push_back(f);
    }
}

// 5. Preview paging: Right arrow to the next picture painted.
void Suite::measurePaging()
{
    progress(QStringLiteral("preview paging"));
    Figure f;
    f.id = QStringLiteral("preview_paging");
    f.name = QStringLiteral("preview paging, Right arrow to next 6000x4000 painted");
    f.unit = QStringLiteral("ms");
    f.target = 0.5;
    f.note = QStringLiteral("ours: a Right key press sent to the open preview window until its picture box has "
                            "painted the next picture, one page every 0.3 s (the next picture is decoded on a worker "
                            "while the current one is looked at); floor: djpeg full decode of that picture");
    Figure quick;
    quick.id = QStringLiteral("preview_paging_quick");
    quick.name = QStringLiteral("preview paging, Right pressed again at once");
    quick.unit = QStringLiteral("ms");
    quick.target = INFINITY;
    quick.note = QStringLiteral("information: as above, but each Right is pressed as soon as the previous picture "
                                "has painted, so the worker's decode of the next one has barely begun");
    const int steps = 9;
    const QString dir = runDir(QStringLiteral("preview"));
    // Every row its own file, as in a real bank: a picture held for one row
    // is never the next row's.
    QStringList photos;
    QDir().mkpath(dir + QStringLiteral("/pages"));
    for (int row = 0; row < 2 * steps + 2; ++row) {
        const QString copy = dir + QStringLiteral("/pages/page%1.jpg").arg(row, 2, 10, QLatin1Char('0'));
        QFile::remove(copy);
        if (!QFile::copy(m_photos.at(row % m_photos.size()), copy)) {
            f.skip(QStringLiteral("not measured: could not write ") + copy);
            figures.push_back(f);
            return;
        }
        photos << copy;
    }
    if (!makeBank(dir, int(photos.size()), [&](int row) { return photos.at(row); })) {
        f.skip(QStringLiteral("not measured: could not write the bank"));
        figures.push_back(f);
        return;
    }
    MainWindow& w = window();
    useRunDirectory(dir);
    BankPage* bank = w.bankPage();
    bank->enter();
    bank->questionView()->selectRow(0);
    appState().imageToShow = bank->cellText(0, 4);
    auto preview =
        std::make_unique<bank::PreviewWindow>(bank->rowCount(), 0, [bank](int r) { return bank->cellText(r, 4); });
    preview->show();
    PictureBox* box = preview->pictureBox();
    if (!waitForPaint(box) || box->image().isNull()) {
        f.skip(QStringLiteral("not measured: the preview showed no picture"));
        figures.push_back(f);
        return;
    }
    f.note += QStringLiteral("; picture box %1x%2").arg(box->width()).arg(box->height());
    QStringList quickPhotos;
    for (int step = 0; step < 2 * steps; ++step) {
        const bool pausing = step < steps;
        if (pausing)
            waitUntil([] { return false; }, 300);
        const int before = preview->previewIndex();
        PaintCounter painted(box);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : preview.get();
        const qint64 start = monotonicNs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        const bool ok = waitUntil([&] { return painted.count() > 0; }, 10000);
        const qint64 ours = monotonicNs() - start;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        if (!ok || preview->previewIndex() != before + 1 || box->image().isNull()) {
            f.skip(QStringLiteral("not measured: Right did not page to a painted picture"));
            break;
        }
        const QString shown = photos.at(preview->previewIndex());
        if (!pausing) { // its floor afterwards, not between the presses
            quick.ours.push_back(toMs(ours));
            quickPhotos << shown;
            continue;
        }
        const qint64 floor = djpegNs(shown);
        if (floor < 0) {
            f.skip(QStringLiteral("not measured: djpeg failed"));
            break;
        }
        if (step > 0) { // the first step warms up
            f.ours.push_back(toMs(ours));
            f.floor.push_back(toMs(floor));
        }
    }
    for (const QString& shown : quickPhotos)
        quick.floor.push_back(toMs(djpegNs(shown)));
    preview->close();
    preview.reset();
    QCoreApplication::processEvents();
    if (f.reason.isEmpty()) {
        f.finish();
        quick.finish();
    } else {
        quick.skip(f.reason);
    }
    figures.push_back(f);
    figures.push_back(quick);
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    w.goHome();
}

// 6. Processor time of one draw animation over its wall time.
void Suite::measureDraw()
{
    progress(QStringLiteral("draw animation"));
    Figure f;
    f.id = QStringLiteral("draw_cpu");
    f.name = QStringLiteral("draw animation processor time / wall time");
    f.unit = QStringLiteral("ms");
    f.target = 0.05;
    f.note = QStringLiteral("ours: process CPU time (CLOCK_PROCESS_CPUTIME_ID) of DrawPage::startDraw; "
                            "floor column: its wall time; ratio = CPU / wall (the floor is 0)");
    MainWindow& w = window();
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    DrawPage* draw = w.drawPage();
    draw->enter();
    waitForPaint(draw);
    if (draw->availableCount() == 0) {
        f.skip(QStringLiteral("not measured: the Draw page has an empty pool"));
        figures.push_back(f);
        return;
    }
    std::vector<double> ratios;
    for (int run = 0; run < 3; ++run) {
        const qint64 cpu = processCpuNs();
        const qint64 start = monotonicNs();
        draw->startDraw();
        const qint64 wall = monotonicNs() - start;
        const qint64 used = processCpuNs() - cpu;
        if (draw->drawnLabel().isEmpty()) {
            f.skip(QStringLiteral("not measured: the draw drew nothing"));
            break;
        }
        f.ours.push_back(toMs(used));
        f.floor.push_back(toMs(wall));
        ratios.push_back(double(used) / double(wall));
    }
    if (f.reason.isEmpty()) {
        f.finish();
        f.value = median(ratios); // the ratio of each draw, not of the medians
        f.met = f.value <= f.target;
    }
    figures.push_back(f);
    w.goHome();
}

// Closes the viewer once its picture box has painted for the first time,
// noting when that paint was done.
class ViewerPaintWatch : public QObject {
public:
    ViewerPaintWatch() { qApp->installEventFilter(this); }
    ~ViewerPaintWatch() override { qApp->removeEventFilter(this); }
    qint64 paintedNs = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_seen || event->type() != QEvent::Paint)
            return false;
        auto* box = qobject_cast<PictureBox*>(watched);
        auto* viewer = box ? qobject_cast<ViewerWindow*>(box->window()) : nullptr;
        if (!viewer)
            return false;
        m_seen = true;
        QPointer<ViewerWindow> alive(viewer);
        QMetaObject::invokeMethod(
            this,
            [this, alive] {
                paintedNs = monotonicNs();
                if (alive)
                    alive->done(QDialog::Rejected);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool m_seen = false;
};

// 4b. The same from the user's side: 查看题目 after a draw to the picture
// painted in the viewer (window, marking the question used, decode, paint).
void Suite::measureViewerOpen()
{
    progress(QStringLiteral("viewer opening"));
    Figure f;
    f.id = QStringLiteral("viewer_picture");
    f.name = QStringLiteral("viewer picture ready to paint: View to 6000x4000 painted");
    f.unit = QStringLiteral("ms");
    f.target = 0.5;
    f.note = QStringLiteral("ours: after a whole draw animation, DrawPage::viewDrawnQuestion (the 查看题目 handler, "
                            "marking the question used included) until the viewer's picture box has painted; the "
                            "picture is decoded on a worker while the numbers roll; floor: djpeg full decode of the "
                            "drawn picture");
    const QString dir = runDir(QStringLiteral("viewer"));
    const QStringList photos = m_photos;
    if (!makeBank(dir, 40, [&](int row) { return photos.at(row % photos.size()); })) {
        f.skip(QStringLiteral("not measured: could not write the bank"));
        figures.push_back(f);
        return;
    }
    MainWindow& w = window();
    useRunDirectory(dir);
    DrawPage* draw = w.drawPage();
    draw->enter();
    waitForPaint(draw);
    for (int run = 0; run < 7; ++run) {
        if (draw->availableCount() == 0) {
            f.skip(QStringLiteral("not measured: the pool ran out"));
            break;
        }
        draw->startDraw();
        const QString picturePath = picture::resolve(draw->drawnEntry().path);
        ViewerPaintWatch watch;
        const qint64 start = monotonicNs();
        draw->viewDrawnQuestion();
        if (watch.paintedNs == 0) {
            f.skip(QStringLiteral("not measured: the viewer painted no picture"));
            break;
        }
        const qint64 ours = watch.paintedNs - start;
        const qint64 floor = djpegNs(picturePath);
        if (floor < 0) {
            f.skip(QStringLiteral("not measured: djpeg failed"));
            break;
        }
        f.ours.push_back(toMs(ours));
        f.floor.push_back(toMs(floor));
    }
    if (f.reason.isEmpty())
        f.finish();
    figures.push_back(f);
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    w.goHome();
}

// 7. Peak memory with 100,000 questions listed and a 6000x4000 picture in the viewer.
void Suite::measureMemory()
{
    progress(QStringLiteral("peak memory"));
    Figure f;
    f.id = QStringLiteral("peak_memory");
    f.name = QStringLiteral("peak memory, 100,000 listed + 6000x4000 in viewer");
    f.unit = QStringLiteral("MB");
    f.kind = QStringLiteral("difference");
    f.target = 150;
    f.note = QStringLiteral("VmHWM; ours: main window, Bank page entered on 100,000 questions, then the viewer shown "
                            "on a 6000x4000 picture and painted; floor: the bare Qt program at its first frame");
    const QString self = QCoreApplication::applicationFilePath();
    for (int run = 0; run < 3; ++run) {
        const ChildResult ours =
            runChild(self, {QStringLiteral("--child-memory"), runDir(QStringLiteral("bank100k")), m_photos.value(0)});
        const ChildResult floor = runChild(m_floorProgram, {});
        if (!ours.ok || !floor.ok) {
            f.skip(QStringLiteral("not measured: ") + (ours.ok ? floor.error : ours.error));
            break;
        }
        f.ours.push_back(ours.peakMb);
        f.floor.push_back(floor.peakMb);
    }
    if (f.reason.isEmpty())
        f.finish();
    figures.push_back(f);
}

// ---------------------------------------------------------------- report

QString number(double v, int decimals = 1)
{
    return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("-");
}

void printTable(const std::vector<Figure>& figures, const QString& environment)
{
    std::printf("\n%s\n\n", environment.toUtf8().constData());
    std::printf("%-54s %12s %12s %10s %10s  %s\n", "figure", "ours", "floor", "result", "target", "met");
    std::printf("%s\n", QString(112, QLatin1Char('-')).toUtf8().constData());
    int met = 0;
    int measured = 0;
    for (const Figure& f : figures) {
        if (!f.measured) {
            std::printf("%-54s %s\n", f.name.toUtf8().constData(), f.reason.toUtf8().constData());
            continue;
        }
        const bool difference = f.kind == QLatin1String("difference");
        const int decimals = f.id == QLatin1String("draw_cpu") ? 1 : (f.oursMedian < 10 ? 2 : 1);
        const QString ours = number(f.oursMedian, decimals) + QLatin1Char(' ') + f.unit;
        const QString floor = number(f.floorMedian, decimals) + QLatin1Char(' ') + f.unit;
        const QString result = difference ? QStringLiteral("+") + number(f.value) + QStringLiteral(" MB")
                                          : number(f.value, f.value < 0.1 ? 3 : 2) + QStringLiteral("x");
        QString target = QStringLiteral("-");
        if (std::isfinite(f.target))
            target = difference ? QStringLiteral("<=+") + number(f.target, 0) + QStringLiteral(" MB")
                                : QStringLiteral("<=") + number(f.target, 2) + QStringLiteral("x");
        const QString verdict =
            std::isfinite(f.target) ? (f.met ? QStringLiteral("yes") : QStringLiteral("NO")) : QStringLiteral("(info)");
        if (std::isfinite(f.target)) {
            ++measured;
            met += f.met ? 1 : 0;
        }
        std::printf("%-54s %12s %12s %10s %10s  %s\n", f.name.toUtf8().constData(), ours.toUtf8().constData(),
                    floor.toUtf8().constData(), result.toUtf8().constData(), target.toUtf8().constData(),
                    verdict.toUtf8().constData());
    }
    std::printf("\n%d of %d measured targets met.\n", met, measured);
}

QJsonArray samples(const std::vector<double>& values)
{
    QJsonArray array;
    for (double v : values)
        array.append(std::round(v * 1000) / 1000);
    return array;
}

QJsonObject toJson(const std::vector<Figure>& figures, const QJsonObject& environment)
{
    QJsonArray list;
    for (const Figure& f : figures) {
        QJsonObject o;
        o[QStringLiteral("id")] = f.id;
        o[QStringLiteral("figure")] = f.name;
        o[QStringLiteral("measured")] = f.measured;
        if (!f.measured) {
            o[QStringLiteral("reason")] = f.reason;
            list.append(o);
            continue;
        }
        o[QStringLiteral("unit")] = f.unit;
        o[QStringLiteral("kind")] = f.kind;
        o[QStringLiteral("ours_median")] = f.oursMedian;
        o[QStringLiteral("floor_median")] = f.floorMedian;
        o[QStringLiteral("result")] = f.value;
        if (std::isfinite(f.target)) {
            o[QStringLiteral("target_max")] = f.target;
            o[QStringLiteral("met")] = f.met;
        } else {
            o[QStringLiteral("target_max")] = QJsonValue();
        }
        o[QStringLiteral("ours_samples")] = samples(f.ours);
        o[QStringLiteral("floor_samples")] = samples(f.floor);
        o[QStringLiteral("note")] = f.note;
        list.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("environment")] = environment;
    root[QStringLiteral("figures")] = list;
    return root;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QString();
}

// ---------------------------------------------------------------- children

// What main() does, with the first painted frame reported.
int childStartUp(int argc, char* argv[])
{
    QByteArray stages;
    const auto stage = [&stages](const char* name) {
        stages += " stage_" + QByteArray(name) + "_ns=" + QByteArray::number(monotonicNs());
    };
    QApplication app(argc, argv);
    stage("app");
    // As the program starts on a bank given on its command line: the data
    // folder decided and prepared, the one running copy claimed.
    std::unique_ptr<SingleInstance> instance;
    if (launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), QString::fromLocal8Bit(argv[2])},
                       QCoreApplication::applicationDirPath(), instance)) {
        std::fprintf(stderr, "the start-up did not settle on its data folder\n");
        return 1;
    }
    stage("settled");
    prepareApplication(app);
    stage("prepared");

    MainWindow window;
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &window, &MainWindow::bringToFront);
    stage("window");
    window.startUp();
    stage("startup");
    bench::FirstPaint painted(&window, [&app, &stages] {
        bench::printChildReport(monotonicNs(), bench::peakResidentKb(), stages);
        app.quit();
    });
    showCentred(window);
    stage("shown");
    return app.exec();
}

int childMemory(int argc, char* argv[])
{
    QApplication app(argc, argv);
    prepareApplication(app);
    setRunDirectory(QString::fromLocal8Bit(argv[2]));
    const QString photo = QString::fromLocal8Bit(argv[3]);

    MainWindow window;
    window.startUp();
    showCentred(window);
    waitForPaint(&window);
    BankPage* bank = window.bankPage();
    bank->enter();
    if (!waitForPaint(bank->questionView()->viewport()) || bank->rowCount() == 0) {
        std::fprintf(stderr, "the question list was not shown\n");
        return 1;
    }
    ViewerWindow viewer(photo);
    viewer.show();
    if (!waitForPaint(viewer.pictureBox()) || viewer.pictureBox()->image().isNull()) {
        std::fprintf(stderr, "the viewer showed no picture\n");
        return 1;
    }
    bench::printChildReport(monotonicNs(), bench::peakResidentKb());
    std::fprintf(stderr, "listed %d rows; viewer box %dx%d\n", bank->rowCount(), viewer.pictureBox()->width(),
                 viewer.pictureBox()->height());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child-startup") == 0)
        return childStartUp(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--child-memory") == 0)
        return childMemory(argc, argv);

    QApplication app(argc, argv);
    prepareApplication(app);
    QString floorProgram;
    QString jsonPath;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--floor"))
            floorProgram = args[++i];
        else if (args[i] == QLatin1String("--json"))
            jsonPath = args[++i];
    }
    if (floorProgram.isEmpty()) {
        std::fprintf(stderr, "usage: bench_suite --floor <bench_floor> [--json <file>]\n");
        return 2;
    }

    const qint64 suiteStart = monotonicNs();
    const QString loadBefore = loadAverage();
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "bench: no temporary folder\n");
        return 2;
    }
    Suite suite(work.path(), floorProgram);
    if (!suite.prepareData()) {
        std::fprintf(stderr, "bench: could not generate the data\n");
        return 2;
    }
    // BENCH_ONLY=startup,paging (say) runs just those measurements.
    const QStringList only = qEnvironmentVariable("BENCH_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const std::vector<std::pair<const char*, void (Suite::*)()>> measurements{
        {"startup", &Suite::measureStartUp}, {"reload", &Suite::measureReload},     {"import", &Suite::measureImport},
        {"picture", &Suite::measurePicture}, {"viewer", &Suite::measureViewerOpen}, {"paging", &Suite::measurePaging},
        {"draw", &Suite::measureDraw},       {"memory", &Suite::measureMemory},     {"access", &Suite::measureAccess}};
    for (const auto& [name, measure] : measurements) {
        if (only.isEmpty() || only.contains(QLatin1String(name)))
            (suite.*measure)();
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize();
    QJsonObject environment;
    environment[QStringLiteral("platform")] = QGuiApplication::platformName();
    environment[QStringLiteral("screen")] = QStringLiteral("%1x%2").arg(screenSize.width()).arg(screenSize.height());
    environment[QStringLiteral("qt")] = QString::fromLatin1(qVersion());
    environment[QStringLiteral("build_type")] = QStringLiteral(BENCH_BUILD_TYPE);
    environment[QStringLiteral("cores")] = QThread::idealThreadCount();
    environment[QStringLiteral("load_average_before")] = loadBefore;
    environment[QStringLiteral("load_average_after")] = loadAverage();
    environment[QStringLiteral("suite_seconds")] = std::round(toMs(monotonicNs() - suiteStart) / 100) / 10;
    const QString summary =
        QStringLiteral("platform %1, screen %2, Qt %3, %4 build, %5 cores, load %6 -> %7, %8 s")
            .arg(environment[QStringLiteral("platform")].toString(), environment[QStringLiteral("screen")].toString(),
                 environment[QStringLiteral("qt")].toString(), environment[QStringLiteral("build_type")].toString())
            .arg(environment[QStringLiteral("cores")].toInt())
            .arg(loadBefore, loadAverage())
            .arg(environment[QStringLiteral("suite_seconds")].toDouble());

    printTable(suite.figures, summary);
    const QByteArray json = QJsonDocument(toJson(suite.figures, environment)).toJson(QJsonDocument::Indented);
    std::printf("\n%s", json.constData());
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(json) == json.size())
            std::printf("\nJSON written to %s\n", jsonPath.toUtf8().constData());
        else
            std::fprintf(stderr, "bench: could not write %s\n", jsonPath.toUtf8().constData());
    }
    std::fflush(stdout);
    return 0;
}
