#pragma once
// What the suite's measurements share: the generated data, waiting on the
// event loop, the child processes, the figures and the suite itself. Each
// measurement lives in the file of what it measures (start-up, bank,
// pictures and viewer, draw, Access, the 题库包); main() and the report in
// bench_suite.cpp.

#include "BenchCommon.h"

#include <QEvent>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class MainWindow;

namespace bench {

const QStringList kSubjects{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                            QStringLiteral("物理")};
const QSize kPhotoSize(6000, 4000);
const QSize kViewerBox(1364, 730); // the viewer's picture box on a 1366x768 screen

double toMs(qint64 ns);
double median(std::vector<double> values);
void progress(const QString& what);

// Dispatches events until done() holds or the time is up. The timer wakes
// the dispatcher, so the wait sleeps instead of spinning.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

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

bool waitForPaint(QWidget* widget, int timeoutMs = 10000);

// Closes the viewer once its picture box has painted for the first time,
// noting when that paint was done.
class ViewerPaintWatch : public QObject {
public:
    ViewerPaintWatch();
    ~ViewerPaintWatch() override;
    qint64 paintedNs = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_seen = false;
};

// A database of the generated data, written and read with the C API.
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

// The subject and the label of a generated bank's row.
QString subjectOf(int row);
QString labelOf(int row);
// A run directory holding a tiku.mdb with the four subjects and `rows`
// questions, written with the C API in one transaction.
bool makeBank(const QString& dir, int rows, const std::function<QString(int)>& pathOf = {});
// A photograph-like JPEG, by default of kPhotoSize and a camera photo's file size.
bool makePhoto(const QString& path, int seed, const QSize& size = kPhotoSize);
// Runs a program to its end; the wall time in ns, or -1.
qint64 runProcess(const QStringList& command);
// The full decode of the floor: djpeg writes every pixel, to nowhere.
qint64 djpegNs(const QString& photo);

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

// What a child process (this executable, or the floor program) reported.
struct ChildResult {
    bool ok = false;
    double paintedMs = 0;
    double peakMb = 0;
    std::map<QString, double> stagesMs; // since the launch
    QString error;
};

ChildResult runChild(const QString& program, const QStringList& arguments);

class Suite {
public:
    Suite(const QString& workDir, const QString& floorProgram);
    ~Suite();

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
    void measureFloating();
    void measureScaling();
    void measureTouch();
    void measurePackage();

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

// The child processes of the start-up and memory figures, doing what the
// application's main() does, and of the package import's memory figure.
int childStartUp(int argc, char* argv[]);
int childMemory(int argc, char* argv[]);
int childPackage(int argc, char* argv[]);

} // namespace bench
