// Start-up and memory, both measured in a child process that does what the
// application's main() does.

#include "Suite.h"

#include "bank/BankPage.h"
#include "base/AppState.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "shell/MainWindow.h"
#include "startup/Launch.h"
#include "startup/SingleInstance.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTableView>

#include <algorithm>
#include <cstdio>

namespace bench {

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
    // Our child is this same executable started with --child-startup and the 10,000-question bank.
    // runChild reads the report it prints.
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList ourArgs{QStringLiteral("--child-startup"), runDir(QStringLiteral("bank10k"))};
    const int runs = 21; // a start-up is short and noisy
    std::map<QString, std::vector<double>> ourStages;
    std::map<QString, std::vector<double>> floorStages;
    for (int run = -1; run < runs; ++run) { // run -1 warms the file cache
        // Ours and the floor are run in turn within each run, so both see the system in a similar
        // state.
        const ChildResult ours = runChild(self, ourArgs);
        const ChildResult floor = runChild(m_floorProgram, {});
        // One failed child skips the whole figure at once. No partial samples are kept.
        if (!ours.ok || !floor.ok) {
            f.skip(QStringLiteral("not measured: ") + (ours.ok ? floor.error : ours.error));
            figures.push_back(f);
            return;
        }
        if (run >= 0) {
            f.ours.push_back(ours.paintedMs);
            f.floor.push_back(floor.paintedMs);
            // Stage samples are gathered by name across runs, so each stage's median comes from
            // the 21 counted runs.
            for (const auto& [name, ms] : ours.stagesMs)
                ourStages[name].push_back(ms);
            for (const auto& [name, ms] : floor.stagesMs)
                floorStages[name].push_back(ms);
        }
    }
    // Where the time goes: each stage's median end, in ms since the launch.
    const auto stageText = [](const std::map<QString, std::vector<double>>& stages) {
        // Stages are ordered by their median end, so the note lists them in the order they
        // finished. For example, medians of app 40.2 and settled 41.0 give "app 40.2, settled
        // 41.0".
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
    // Three runs, none of them a warm-up; the peak is the child's high-water mark, not a timing.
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

// What main() does, with the first painted frame reported.
int childStartUp(int argc, char* argv[])
{
    QByteArray stages;
    // Each stage appends " stage_<name>_ns=<now>" to the report. runChild subtracts its own start
    // from it, so a stage reads as ms since the parent launched this process.
    const auto stage = [&stages](const char* name) {
        stages += " stage_" + QByteArray(name) + "_ns=" + QByteArray::number(monotonicNs());
    };
    QApplication app(argc, argv);
    stage("app");
    // As the program starts on a bank given on its command line: the data
    // folder decided and prepared, the one running copy claimed.
    std::unique_ptr<SingleInstance> instance;
    // argv[2] is the bank folder that follows --child-startup. A true result from settle is taken
    // as failure, and the exit without a report shows up in runChild as "reported nothing".
    if (launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), QString::fromLocal8Bit(argv[2])},
                       QCoreApplication::applicationDirPath(), instance)) {
        std::fprintf(stderr, "the start-up did not settle on its data folder\n");
        return 1;
    }
    stage("settled");
    prepareApplication(app);
    stage("prepared");

    MainWindow window;
    // A second copy of the program asking for activation brings this window to the front, as the
    // connection in main() would.
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &window, &MainWindow::bringToFront);
    stage("window");
    window.startUp();
    stage("startup");
    // The watcher exists before the window is shown, so the first paint cannot be missed. Its
    // callback prints the report with the stages, then quits the loop that app.exec() runs below.
    bench::FirstPaint painted(&window, [&app, &stages] {
        bench::printChildReport(monotonicNs(), bench::peakResidentKb(), stages);
        app.quit();
    });
    showCentred(window);
    stage("shown");
    return app.exec();
}

// The memory child reports only after both the question list and the viewer's picture have
// painted, so the high-water mark includes both.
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
    // A viewer whose box painted without a picture fails as well, because the figure is about
    // holding a 6000x4000 picture.
    if (!waitForPaint(viewer.pictureBox()) || viewer.pictureBox()->image().isNull()) {
        std::fprintf(stderr, "the viewer showed no picture\n");
        return 1;
    }
    // No stages are passed here; runChild needs only painted_ns and hwm_kb to count the report.
    bench::printChildReport(monotonicNs(), bench::peakResidentKb());
    std::fprintf(stderr, "listed %d rows; viewer box %dx%d\n", bank->rowCount(), viewer.pictureBox()->width(),
                 viewer.pictureBox()->height());
    return 0;
}

} // namespace bench
