// What the measurements share: waiting on the event loop, the generated
// banks and photographs, the child processes, and the suite's own state.

#include "Suite.h"

#include "base/AppState.h"
#include "db/Database.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "shell/MainWindow.h"
#include "startup/Startup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// The current environment is handed to posix_spawnp, so djpeg runs with the same environment as
// this process.
extern char** environ;

namespace bench {

namespace {

// One octave of value noise: random values on a lattice of `cell` pixels,
// interpolated between them.
void addNoiseOctave(std::vector<float>& plane, int width, int height, int cell, float amplitude, quint32 seed)
{
    // Two extra lattice points per axis keep gx + 1 and the bottom row inside the grid. For width
    // 10 and cell 3, the grid is 5 wide, and x = 9 reads points 3 and 4.
    const int gridWidth = width / cell + 2;
    const int gridHeight = height / cell + 2;
    std::vector<float> grid(size_t(gridWidth) * size_t(gridHeight));
    quint32 state = seed * 2654435761u + 1;
    // A 32-bit xorshift step gives each lattice value. Its low 16 bits are mapped to the range
    // from -amplitude to +amplitude.
    for (float& v : grid) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        v = (float(state & 0xffff) / 65535.f - 0.5f) * 2 * amplitude;
    }
    for (int y = 0; y < height; ++y) {
        // Values are interpolated bilinearly: first along x on the two lattice rows, then between
        // them by fy.
        const float fy = float(y % cell) / float(cell);
        const float* top = &grid[size_t(y / cell) * size_t(gridWidth)];
        const float* bottom = top + gridWidth;
        float* row = &plane[size_t(y) * size_t(width)];
        for (int x = 0; x < width; ++x) {
            const int gx = x / cell;
            const float fx = float(x % cell) / float(cell);
            const float a = top[gx] + (top[gx + 1] - top[gx]) * fx;
            const float b = bottom[gx] + (bottom[gx + 1] - bottom[gx]) * fx;
            // Each octave adds to the plane, so the octaves build up into one field.
            row[x] += a + (b - a) * fy;
        }
    }
}

} // namespace

double toMs(qint64 ns)
{
    return double(ns) / 1e6;
}

// The values are taken by copy, so sorting leaves the caller's samples as they were. An empty list
// gives NaN; {3,1,2} gives 2 and {4,1,3,2} gives 2.5.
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
    // The flush lets progress lines appear at once even when stderr is piped.
    std::fflush(stderr);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    // The 10 ms timer makes the wait for more events return at least that often, so done and the
    // deadline are checked again even when nothing else happens.
    wake.start(10);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The result is done() itself, so a condition met just as the deadline passes still counts as
    // success.
    return done();
}

bool waitForPaint(QWidget* widget, int timeoutMs)
{
    // The counter is in place before update() asks for the paint it waits for.
    PaintCounter counter(widget);
    widget->update();
    return waitUntil([&] { return counter.count() > 0; }, timeoutMs);
}

ViewerPaintWatch::ViewerPaintWatch()
{
    // The filter is installed on the application, so it sees the Paint events of every widget,
    // including a viewer opened after this watch was made.
    qApp->installEventFilter(this);
}

ViewerPaintWatch::~ViewerPaintWatch()
{
    qApp->removeEventFilter(this);
}

bool ViewerPaintWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Only the first viewer paint after construction is acted on; later ones pass straight
    // through.
    if (m_seen || event->type() != QEvent::Paint)
        return false;
    auto* box = qobject_cast<PictureBox*>(watched);
    auto* viewer = box ? qobject_cast<ViewerWindow*>(box->window()) : nullptr;
    if (!viewer)
        return false;
    m_seen = true;
    QPointer<ViewerWindow> alive(viewer);
    // The stamp and the close are queued, so they run after this paint has been handled. QPointer
    // skips the close if the viewer is already gone. Returning false lets the paint proceed.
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

QString subjectOf(int row)
{
    // Rows take the subjects in turn. If kSubjects held 4 names, row 5 would get the second
    // subject and the label number 5 / 4 + 1 = 2, padded to 00002.
    return kSubjects.at(row % kSubjects.size());
}

QString labelOf(int row)
{
    return subjectOf(row) + QStringLiteral("%1").arg(row / kSubjects.size() + 1, 5, 10, QLatin1Char('0'));
}

bool makeBank(const QString& dir, int rows, const std::function<QString(int)>& pathOf)
{
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/tiku.mdb");
    // The old file is removed before the template is written, so each bank starts from the
    // template.
    QFile::remove(file);
    if (!db::writeDatabaseTemplate(file))
        return false;
    Sqlite db(file);
    // All inserts run in one transaction. A failure anywhere returns before COMMIT.
    if (!db.exec("BEGIN"))
        return false;
    for (const QString& subject : kSubjects) {
        const QByteArray sql = "INSERT INTO kemu (name) VALUES ('" + subject.toUtf8() + "')";
        if (!db.exec(sql.constData()))
            return false;
    }
    sqlite3_stmt* insert = nullptr;
    // The insert statement is prepared once, and each row binds to it, steps it and resets it.
    sqlite3_prepare_v2(db.handle, "INSERT INTO tiku (kemu,tihao,tihaoid,lujing,keyong,usetime) VALUES (?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    if (!insert)
        return false;
    bool ok = true;
    for (int row = 0; row < rows && ok; ++row) {
        const QString label = labelOf(row);
        const QByteArray kemu = subjectOf(row).toUtf8();
        const QByteArray tihao = label.toUtf8();
        // tihaoid is the last two characters of the label, the tail of its five-digit number.
        const QByteArray tihaoid = label.right(2).toUtf8();
        // Without pathOf, as prepareData calls it, each row gets the path
        // 题库/<subject>/<label>.jpg.
        const QByteArray lujing =
            (pathOf ? pathOf(row) : QStringLiteral("题库/%1/%2.jpg").arg(subjectOf(row), label)).toUtf8();
        // Every fifth row, starting with row 0, is stored as used with a fixed usetime; the other
        // rows have a null usetime.
        const bool used = row % 5 == 0;
        // SQLITE_TRANSIENT has SQLite copy the text, because the byte arrays end with this
        // iteration. The string literal below can stay SQLITE_STATIC.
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

// A photograph-like picture: detail at every scale with more strength at the
// coarse ones (as in natural scenes), colour casts, and a sensor's fine grain.
// At quality 90 it makes a file of about 4.5 MB at kPhotoSize, of a camera
// photo's kind.
bool makePhoto(const QString& path, int seed, const QSize& size)
{
    const int width = size.width();
    const int height = size.height();
    std::vector<float> plane(size_t(width) * size_t(height), 0.f);
    // Each photo's octaves get their own seeds: photo 0 uses 1 to 13 and photo 1 uses 101 to 113.
    quint32 octaveSeed = quint32(seed) * 100 + 1;
    for (int cell : {2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610})
        addNoiseOctave(plane, width, height, cell, 6.f * std::sqrt(float(cell)), octaveSeed++);
    QImage image(size, QImage::Format_RGB32);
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
            // The grain is a per-pixel value from -3 to 3, added to the summed noise around a base
            // of 120.
            const int grain = int(state % 7) - 3;
            const int v = 120 + int(row[x]) + grain;
            // Red rises by up to 30 from left to right, and blue falls by up to 30 from top to
            // bottom; these are the colour casts.
            line[x] = qRgb(qBound(0, v + x * 30 / width, 255), qBound(0, v - 5, 255),
                           qBound(0, v + 10 - y * 30 / height, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(image);
}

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
    // posix_spawnp looks the program up on PATH. A failed spawn, a wait that fails, a signal or a
    // non-zero exit all give -1. The time includes starting the process.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return monotonicNs() - start;
}

qint64 djpegNs(const QString& photo)
{
    return runProcess({QStringLiteral("djpeg"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), photo});
}

ChildResult runChild(const QString& program, const QStringList& arguments)
{
    ChildResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 start = monotonicNs();
    process.start(program, arguments);
    // A child that runs past 60 s is killed and reaped, and it reports as not finished.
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
        // A report line looks like "BENCH painted_ns=… hwm_kb=… stage_app_ns=…". For
        // "stage_app_ns=5", mid(6, 9 - 6) gives the stage name "app".
        for (const QString& field : line.mid(6).split(QLatin1Char(' '))) {
            if (field.startsWith(QLatin1String("painted_ns=")))
                painted = field.mid(11).toLongLong();
            else if (field.startsWith(QLatin1String("hwm_kb=")))
                peak = field.mid(7).toLongLong();
            else if (field.startsWith(QLatin1String("stage_")) && field.contains(QLatin1String("_ns=")))
                result.stagesMs[field.mid(6, field.indexOf(QLatin1String("_ns=")) - 6)] =
                    toMs(field.section(QLatin1Char('='), 1).toLongLong() - start);
        }
        // Each BENCH line overwrites the result, so the last one counts. It is ok only when both
        // painted_ns and hwm_kb are positive.
        result.ok = painted > 0 && peak > 0;
        // The paint time is measured from the parent's start, so it includes launching the
        // process; kB are divided by 1024 to give MB.
        result.paintedMs = toMs(painted - start);
        result.peakMb = double(peak) / 1024.0;
    }
    if (!result.ok)
        result.error = QStringLiteral("%1 %2 reported nothing: %3")
                           .arg(program, arguments.join(QLatin1Char(' ')),
                                QString::fromUtf8(process.readAllStandardError()).left(300));
    return result;
}

Suite::Suite(const QString& workDir, const QString& floorProgram) : m_dir(workDir), m_floorProgram(floorProgram) {}

Suite::~Suite() = default;

bool Suite::prepareData()
{
    progress(QStringLiteral("generating banks and pictures in %1").arg(m_dir));
    // Three banks of 1,000, 10,000 and 100,000 rows are made, each with the default picture paths.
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
    // The main window is created once, on the bank1k bank, and is shown and painted before its
    // first use.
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
    // All database connections are closed before the directory changes. The session then takes
    // appState().dbPath as setRunDirectory left it.
    db::closeAll();
    setRunDirectory(dir);
    db::setSessionPath(appState().dbPath);
}

} // namespace bench
