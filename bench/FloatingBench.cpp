// The floating button's draw, from a tap on the button to the card, and from
// the clicker's PageDown on the card to the question.

#include "Suite.h"

#include "base/Screens.h"
#include "draw/DrawPage.h"
#include "floating/DrawCard.h"
#include "floating/FloatingButton.h"
#include "shell/FloatingDraw.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QTest>

namespace bench {

namespace {
// The floor: a bare frameless window of the same place, shown until its
// first paint.
qint64 bareWindowNs(const QRect& place)
{
    QWidget bare;
    // These flags make the bare window frameless, a tool window and on top. The card is timed
    // against this window.
    bare.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bare.setGeometry(place);
    qint64 paintedNs = 0;
    // FirstPaint is installed before show(). It records the time in a queued call after the paint
    // event, so the floor includes the frame's flush.
    FirstPaint painted(&bare, [&paintedNs] { paintedNs = monotonicNs(); });
    const qint64 start = monotonicNs();
    bare.show();
    // If the window is never painted within waitUntil's wait, the result is -1. The caller skips
    // both figures in that case.
    if (!waitUntil([&] { return paintedNs != 0; }))
        return -1;
    return paintedNs - start;
}
} // namespace

// 10. Tap to the card's first frame, and PageDown to the question painted.
void Suite::measureFloating()
{
    progress(QStringLiteral("floating button"));
    Figure card;
    card.id = QStringLiteral("floating_card");
    card.name = QStringLiteral("floating button: tap to the card's first paint");
    card.unit = QStringLiteral("ms");
    card.target = 3;
    card.note = QStringLiteral("ours: a click on the floating button (main window hidden) until the draw card's first "
                               "paint event; floor: a bare frameless window of the card's size, show() to its first "
                               "paint event");
    Figure question;
    question.id = QStringLiteral("floating_question");
    question.name = QStringLiteral("floating button: PageDown on the card to the question painted");
    question.unit = QStringLiteral("ms");
    question.target = 3;
    question.note = QStringLiteral("ours: PageDown on the card after the draw settled until the viewer's picture box "
                                   "painted (marking the question used and the record included; the picture was "
                                   "decoded while the numbers rolled); floor: a bare frameless window covering the "
                                   "screen, show() to its first paint event");
    MainWindow& w = window();
    useRunDirectory(runDir(QStringLiteral("bank1k")));
    // The main window is hidden and only the floating button is shown, so the tap is measured
    // without the main window present.
    w.hide();
    w.showFloatingButton();
    FloatingButton* button = w.floatingDraw()->button();
    DrawCard* drawCard = w.floatingDraw()->card();
    // If the button or card is missing, both figures are skipped. The loop's condition on
    // card.reason then prevents any run.
    if (!button || !drawCard || !waitForPaint(button)) {
        card.skip(QStringLiteral("not measured: no floating button"));
        question.skip(card.reason);
    }
    for (int run = 0; run < 5 && card.reason.isEmpty(); ++run) {
        // The card is hidden and events are processed so that the next tap shows it anew. This
        // yields a fresh first paint for this run's FirstPaint.
        drawCard->hide();
        QCoreApplication::processEvents();
        qint64 cardPaintedNs = 0;
        FirstPaint cardPainted(drawCard, [&cardPaintedNs] { cardPaintedNs = monotonicNs(); });
        const qint64 tap = monotonicNs();
        // The whole draw runs inside the click, as it does for the teacher.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        if (cardPaintedNs == 0 || !drawCard->isSettled()) {
            card.skip(QStringLiteral("not measured: the tap drew nothing"));
            question.skip(card.reason);
            break;
        }
        // The watch is made before the key press, so only the viewer paint that follows PageDown
        // is recorded.
        ViewerPaintWatch watch;
        const qint64 pageDown = monotonicNs();
        QTest::keyClick(drawCard, Qt::Key_PageDown);
        if (watch.paintedNs == 0) {
            question.skip(QStringLiteral("not measured: the viewer painted no picture"));
            break;
        }
        // Both floors are measured after our side in every run. The first uses the card's geometry
        // and the second covers the presentation screen's whole area.
        const qint64 floor = bareWindowNs(drawCard->geometry());
        const qint64 screenFloor = bareWindowNs(screens::areaOf(screens::presentationScreen()));
        if (floor < 0 || screenFloor < 0) {
            card.skip(QStringLiteral("not measured: the bare window was never painted"));
            question.skip(card.reason);
            break;
        }
        card.ours.push_back(toMs(cardPaintedNs - tap));
        card.floor.push_back(toMs(floor));
        question.ours.push_back(toMs(watch.paintedNs - pageDown));
        question.floor.push_back(toMs(screenFloor));
        // Before the next tap, the loop waits up to 2,000 ms for the button to report that it is
        // no longer busy.
        waitUntil([&] { return !button->isBusy(); }, 2000);
    }
    if (card.reason.isEmpty())
        card.finish();
    if (question.reason.isEmpty())
        question.finish();
    figures.push_back(card);
    figures.push_back(question);
    // The floating draw is hidden and the main window restored to its home page for the figures
    // that follow.
    w.floatingDraw()->hide();
    w.show();
    w.goHome();
}

} // namespace bench
