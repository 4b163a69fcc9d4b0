// The main window fitted again after the screen's scaling changed, with every
// page built and the bank's list filled.

#include "Suite.h"

#include "bank/BankPage.h"
#include "shell/MainWindow.h"

#include <QApplication>

namespace bench {

// 12. A refit to another factor until the window has painted again, against
// a repaint of the same window as it is.
void Suite::measureScaling()
{
    progress(QStringLiteral("scaling"));
    Figure refit;
    refit.id = QStringLiteral("scaling_refit");
    refit.name = QStringLiteral("main window: fitted again after the scaling changed and repainted");
    refit.unit = QStringLiteral("ms");
    refit.target = 3;
    refit.note = QStringLiteral("ours: MainWindow::fitTo with a free area that takes another factor (1366x768 at 125% "
                                "and 1920x1080 at 175%, task bar taken off, in turn) on the bank page with 1,000 "
                                "questions listed, repainted (repaint()); floor: repaint() of the same window "
                                "unchanged");
    MainWindow& w = window();
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    w.show();
    w.bankPage()->enter();
    if (!waitForPaint(&w)) {
        refit.skip(QStringLiteral("not measured: the main window was never painted"));
        figures.push_back(refit);
        return;
    }
    const QRect areas[] = {QRect(0, 0, 1093, 582), QRect(0, 0, 1097, 593)};
    // Both painted at once (repaint), so each figure holds the whole frame,
    // every page's control included.
    for (int run = 0; run < 10; ++run) {
        qint64 start = monotonicNs();
        w.fitTo(areas[run % 2]);
        w.repaint();
        refit.ours.push_back(toMs(monotonicNs() - start));
        QCoreApplication::processEvents();
        start = monotonicNs();
        w.repaint();
        refit.floor.push_back(toMs(monotonicNs() - start));
        QCoreApplication::processEvents();
    }
    refit.finish();
    figures.push_back(refit);
    w.fitTo(QRect(0, 0, 1920, 1040));
    w.goHome();
}

} // namespace bench
