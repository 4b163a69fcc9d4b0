#pragma once
// Page 2: subject choice, the drawing pool, the draw with its animation, and
// the viewer of the drawn question. The draw pauses while handling events,
// so Restore and a subject change can run inside it. A clicker's "on" key
// takes the next step, whichever control of the page has the focus.
// Every draw the class saw goes into the record of draws, viewed or not.

#include "clicker/HeldKeys.h"
#include "draw/DrawPool.h"
#include "draw/DrawRecord.h"
#include "pictures/PicturePrefetch.h"

#include <QWidget>

class Navigation;
class ClickLabel;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

class DrawPage : public QWidget {
    Q_OBJECT
public:
    DrawPage(Navigation& navigation, QWidget* parent);
    ~DrawPage() override;

    void enter();                                                  // Home page button 抽题管理
    QComboBox* subjectCombo() const { return m_subject; }          // 组合框_科目
    QPushButton* backgroundButton() const { return m_background; } // 超级按钮_主背景

    // Rebuilds the pool for the current subject; sets the count line, Start and View.
    void buildPool();
    // 复原: resets the number display, stops a running draw, rebuilds the pool.
    void restoreDraw();
    // 开始抽题: picks a number, animates, forms the drawn label.
    void startDraw();
    // A draw asked for from outside (a slide's link): enters the page, picks
    // the subject (the one shown last when none is named) and draws. Once its
    // question closes, the window gets out of the way (minimized), so the
    // slide show has the keyboard again. An unknown subject is told and
    // nothing is drawn.
    void drawFromOutside(const QString& subject);
    // What a draw asked for from outside the page would take, without
    // drawing: the subject named, else the one shown last, else the first.
    struct OutsideSubject {
        QString name;       // empty: the bank has no subject at all
        bool known = false; // the bank has a subject of that name
        int total = 0;      // its questions; -1 when they could not be read
        int left = 0;       // those still in the pool
    };
    OutsideSubject outsideSubject(const QString& requested) const;
    // Every subject with the questions still in its pool, in the list's order.
    QList<std::pair<QString, int>> subjectsLeft() const;
    // The floating button's draw: as from outside, but the window stays as
    // it is (out of sight, usually) and the numbers go to numberShown.
    void drawFromFloating(const QString& subject);
    // 开始抽题 when enabled, else 查看题目; nothing while a draw runs.
    void takeNextStep();
    // A drawn number waits for 查看题目.
    bool hasDrawnQuestion() const;
    // 抽题记录: opens the record of draws in the system's program for it.
    void openRecord();
    // 查看题目: marks the drawn question used (unless repeated drawing is on)
    // and shows it in the viewer.
    void viewDrawnQuestion();
    // The program ends: a drawn question not viewed is set aside into the
    // record, and the waiting lines get their try, now rather than in the
    // destructor, which the end of a Windows session may never reach.
    void finishRecord();

    const QList<PoolEntry>& pool() const { return m_pool; }
    int availableCount() const { return int(m_pool.size()); }
    bool stopFlag() const { return m_stopFlag; }
    bool isDrawing() const { return m_drawing; }
    QString drawnLabel() const { return m_drawnLabel; }
    const PoolEntry& drawnEntry() const { return m_drawnEntry; }
    // The file the drawn question's picture is being decoded from for the
    // viewer; empty when nothing is waiting for View.
    QString prefetchedPath() const { return m_prefetch.path(); }

signals:
    // Each number the draw shows, the last one as drawn; then drawEnded,
    // viewable false when the draw was stopped (复原, a subject change).
    void numberShown(const QString& subject, const QString& numberText);
    void drawEnded(bool viewable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where a draw was asked for: the page, a slide's link (the window gives
    // way after its question) or the floating button (the window stays out
    // of sight).
    enum class Origin { Page, Outside, Floating };
    void runDraw(Origin origin);
    // Enters the page on the subject a draw from outside takes; false (and
    // the page on the subject it showed) when there is no such subject.
    bool showOutsideSubject(const QString& subject);
    // The subject the page showed last in this run, else the record's last.
    QString shownLast() const;
    // The drawn question was set aside without being viewed: its line goes
    // into the record now.
    void recordUnviewed();
    void record(drawrecord::Marking marking, bool pictureShown);
    // The first failure to write the record, told once, without a box: a
    // notice under the buttons, shown at the first calm moment (no draw
    // running, no number waiting for View, no viewer or box open, the page
    // in sight). A clicker's key, a click on it, the next draw or a while in
    // sight takes it away.
    void tellRecordProblem();
    void dismissRecordNotice();
    bool recordNoticeShown() const;
    QString currentSubject() const;
    void setNumberPointSize(int points);

    Navigation* m_navigation;
    QComboBox* m_subject = nullptr;
    QLabel* m_countLine = nullptr;
    ClickLabel* m_number = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_background = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_view = nullptr;
    ClickLabel* m_recordLink = nullptr;
    ClickLabel* m_recordNotice = nullptr;
    // Checks for a calm moment, and how long the notice has been in sight.
    QTimer* m_noticeCheck = nullptr;
    qint64 m_noticeInSightSince = 0;

    // availableCount is the pool's size, so the two can never disagree.
    QList<PoolEntry> m_pool;
    bool m_stopFlag = false;
    QString m_drawnLabel;
    PoolEntry m_drawnEntry;
    QString m_drawnSubject;
    // A finished draw not yet viewed, whose line is still to be written.
    bool m_unrecorded = false;
    Origin m_origin = Origin::Page;
    // The subject the page showed last, for a draw from outside naming none.
    QString m_lastShown;
    drawrecord::Recorder m_record;

    // A draw in its pauses keeps Start disabled; a rebuild inside it leaves
    // its verdict on Start for the draw's end.
    bool m_drawing = false;
    bool m_rebuiltDuringDraw = false;
    bool m_startAfterDraw = false;

    picture::Prefetcher m_prefetcher;
    picture::PendingPicture m_prefetch;

    // Fed every key of the program, whichever window has it: a key held on
    // from the viewer or the background picture is still the same press.
    clicker::HeldKeys m_heldKeys;
};
