// The draw animation's processor time.

#include "Suite.h"

#include "draw/DrawPage.h"
#include "shell/MainWindow.h"

namespace bench {

// 6. Processor time of one draw animation over its wall time.
void Suite::measureDraw()
{
    progress(QStringLiteral("draw animation"));
    Figure f;
    f.id = QStringLiteral("draw_cpu");
    f.name = QStringLiteral("draw animation processor time / wall time");
    f.unit = QStringLiteral("ms");
    // The target bounds the ratio, not a time: processor time may be at most 5% of the animation's
    // wall time.
    f.target = 0.05;
    f.note = QStringLiteral("ours: process CPU time (CLOCK_PROCESS_CPUTIME_ID) of DrawPage::startDraw; "
                            "floor column: its wall time; ratio = CPU / wall (the floor is 0)");
    MainWindow& w = window();
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    DrawPage* draw = w.drawPage();
    draw->enter();
    // The page is entered and painted before timing, so its first load falls outside every run.
    waitForPaint(draw);
    if (draw->availableCount() == 0) {
        f.skip(QStringLiteral("not measured: the Draw page has an empty pool"));
        figures.push_back(f);
        return;
    }
    std::vector<double> ratios;
    // Three runs with no warm-up. Each one times only the startDraw call, taking processor and
    // wall clocks around it.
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
        // Each run contributes its own ratio. For example, 30 ms of CPU over 1,200 ms of wall time
        // gives 0.025.
        ratios.push_back(double(used) / double(wall));
    }
    if (f.reason.isEmpty()) {
        f.finish();
        f.value = median(ratios); // the ratio of each draw, not of the medians
        // Because the value was replaced by the ratio median, met is judged again against the
        // target.
        f.met = f.value <= f.target;
    }
    figures.push_back(f);
    w.goHome();
}

} // namespace bench
