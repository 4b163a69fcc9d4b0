// The benchmark suite. Every figure is a ratio (or a difference) against a
// floor measured in the same run on the same generated data, because
// absolute times on a shared machine drift. Runs of ours and of the floor
// alternate, and each side keeps its median.
//
//   bench_suite --floor <bench_floor> [--json <file>]
//
// The same executable is also the child process of the start-up and memory
// figures (--child-startup, --child-memory), doing what the application's
// main() does, and of the package import's memory (--child-package).

#include "Suite.h"

#include "startup/Startup.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

#ifndef BENCH_BUILD_TYPE
// Reported as build_type in the environment; a build that does not define the macro reports this
// text instead.
#define BENCH_BUILD_TYPE "unknown"
#endif

using namespace bench;

namespace {

// Non-finite values print as a dash, e.g. a ratio whose floor median is zero.
QString number(double v, int decimals = 1)
{
    return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("-");
}

void printTable(const std::vector<Figure>& figures, const QString& environment)
{
    std::printf("\n%s\n\n", environment.toUtf8().constData());
    // The header uses the same widths as the row format below, so the columns line up.
    std::printf("%-54s %12s %12s %10s %10s  %s\n", "figure", "ours", "floor", "result", "target", "met");
    std::printf("%s\n", QString(112, QLatin1Char('-')).toUtf8().constData());
    int met = 0;
    int measured = 0;
    for (const Figure& f : figures) {
        // An unmeasured figure prints only its name and reason, and counts toward neither total.
        if (!f.measured) {
            std::printf("%-54s %s\n", f.name.toUtf8().constData(), f.reason.toUtf8().constData());
            continue;
        }
        const bool difference = f.kind == QLatin1String("difference");
        // draw_cpu always gets one decimal; other figures get two when the median is below 10;
        // e.g. 3.456 prints as 3.46 and 12.34 as 12.3.
        const int decimals = f.id == QLatin1String("draw_cpu") ? 1 : (f.oursMedian < 10 ? 2 : 1);
        const QString ours = number(f.oursMedian, decimals) + QLatin1Char(' ') + f.unit;
        const QString floor = number(f.floorMedian, decimals) + QLatin1Char(' ') + f.unit;
        // A difference prints with a leading plus and in MB whatever the unit; a ratio below 0.1
        // gets three decimals, e.g. 0.0456 prints as 0.046x, and any other ratio gets two.
        const QString result = difference ? QStringLiteral("+") + number(f.value) + QStringLiteral(" MB")
                                          : number(f.value, f.value < 0.1 ? 3 : 2) + QStringLiteral("x");
        QString target = QStringLiteral("-");
        // An infinite target marks an information-only figure such as pinch_lift: its target shows
        // a dash, it is marked (info), and it is left out of the met count.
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
    // Both totals count only figures with a finite target.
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
        // An unmeasured figure carries only id, figure, measured and reason.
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
            // An information-only figure gets a null target_max and no met key.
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
    // section(' ', 0, 2) keeps the file's first three fields, the 1, 5 and 15 minute load
    // averages; when the file cannot be opened, the text is empty.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QString();
}

} // namespace

int main(int argc, char* argv[])
{
    // The child modes return before the QApplication below is created; each needs at least the
    // argument count checked here, and any other first argument falls through to the suite.
    if (argc >= 3 && qstrcmp(argv[1], "--child-startup") == 0)
        return childStartUp(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--child-memory") == 0)
        return childMemory(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], "--child-package") == 0)
        return childPackage(argc, argv);

    QApplication app(argc, argv);
    prepareApplication(app);
    QString floorProgram;
    QString jsonPath;
    const QStringList args = QCoreApplication::arguments();
    // The test i + 1 < size means every option has a value after it; a trailing --floor with
    // nothing after it is ignored and then fails the check below.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--floor"))
            floorProgram = args[++i];
        else if (args[i] == QLatin1String("--json"))
            jsonPath = args[++i];
    }
    if (floorProgram.isEmpty()) {
        std::fprintf(stderr, "usage: bench_suite --floor <bench_floor> [--json <file>]\n");
        // Exit code 2 covers every setup failure: bad usage, no temporary folder, or data that
        // could not be generated.
        return 2;
    }

    // Taken before the data is generated, so suite_seconds covers the generation as well as every
    // measurement.
    const qint64 suiteStart = monotonicNs();
    const QString loadBefore = loadAverage();
    // suite is declared after work, so it is destroyed first, and the temporary folder with all
    // its generated data is removed last.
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
    // Measurements run in this list's order, not the order given in BENCH_ONLY; e.g.
    // BENCH_ONLY=paging,startup still runs startup first. The names here are what BENCH_ONLY must
    // match, exactly and case-sensitively.
    const std::vector<std::pair<const char*, void (Suite::*)()>> measurements{
        {"startup", &Suite::measureStartUp},   {"reload", &Suite::measureReload},
        {"import", &Suite::measureImport},     {"picture", &Suite::measurePicture},
        {"viewer", &Suite::measureViewerOpen}, {"paging", &Suite::measurePaging},
        {"draw", &Suite::measureDraw},         {"memory", &Suite::measureMemory},
        {"access", &Suite::measureAccess},     {"floating", &Suite::measureFloating},
        {"touch", &Suite::measureTouch},       {"scaling", &Suite::measureScaling},
        {"package", &Suite::measurePackage}};
    for (const auto& [name, measure] : measurements) {
        if (only.isEmpty() || only.contains(QLatin1String(name)))
            (suite.*measure)();
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the size is the invalid QSize, and the screen text reads -1x-1.
    const QSize screenSize = screen ? screen->size() : QSize();
    QJsonObject environment;
    environment[QStringLiteral("platform")] = QGuiApplication::platformName();
    environment[QStringLiteral("screen")] = QStringLiteral("%1x%2").arg(screenSize.width()).arg(screenSize.height());
    environment[QStringLiteral("qt")] = QString::fromLatin1(qVersion());
    environment[QStringLiteral("build_type")] = QStringLiteral(BENCH_BUILD_TYPE);
    environment[QStringLiteral("cores")] = QThread::idealThreadCount();
    environment[QStringLiteral("load_average_before")] = loadBefore;
    environment[QStringLiteral("load_average_after")] = loadAverage();
    // Rounded to tenths of a second: the milliseconds are divided by 100, rounded, then divided by
    // 10; e.g. 123,456 ms gives 1234.56, then 1235, then 123.5 s.
    environment[QStringLiteral("suite_seconds")] = std::round(toMs(monotonicNs() - suiteStart) / 100) / 10;
    // Each arg call fills the lowest-numbered markers still left: the first fills %1 to %4, then
    // %5, then %6 and %7, then %8.
    const QString summary =
        QStringLiteral("platform %1, screen %2, Qt %3, %4 build, %5 cores, load %6 -> %7, %8 s")
            .arg(environment[QStringLiteral("platform")].toString(), environment[QStringLiteral("screen")].toString(),
                 environment[QStringLiteral("qt")].toString(), environment[QStringLiteral("build_type")].toString())
            .arg(environment[QStringLiteral("cores")].toInt())
            .arg(loadBefore, loadAverage())
            .arg(environment[QStringLiteral("suite_seconds")].toDouble());

    printTable(suite.figures, summary);
    const QByteArray json = QJsonDocument(toJson(suite.figures, environment)).toJson(QJsonDocument::Indented);
    // The JSON always goes to stdout; --json also writes it to a file.
    std::printf("\n%s", json.constData());
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        // Success needs every byte to be written; Truncate drops any older, longer content in the
        // file.
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(json) == json.size())
            std::printf("\nJSON written to %s\n", jsonPath.toUtf8().constData());
        else
            std::fprintf(stderr, "bench: could not write %s\n", jsonPath.toUtf8().constData());
    }
    std::fflush(stdout);
    return 0;
}
