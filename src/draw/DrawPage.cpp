#include "draw/DrawPage.h"

#include "base/AppState.h"
#include "base/Faces.h"
#include "base/Navigation.h"
#include "base/TextConventions.h"
#include "clicker/ClickerKeys.h"
#include "db/Database.h"
#include "draw/RandomSource.h"
#include "draw/ViewerWindow.h"
#include "pictures/PictureBox.h"
#include "pictures/PicturePath.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "seams/Pause.h"
#include "settings/BackgroundWindow.h"
#include "subjects/SubjectLists.h"
#include "widgets/ClickLabel.h"
#include "widgets/DesignScale.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {
const char* const kDragProperty = "dragsWindow"; // plain labels move the main window
constexpr int kGiveWayMs = 200;
// How long the record's notice stays in sight, and how often it looks for a
// calm moment and at the clock.
constexpr qint64 kNoticeMs = 10000;
constexpr int kNoticeCheckMs = 250;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    return button;
}
} // namespace

DrawPage::DrawPage(Navigation& navigation, QWidget* parent) : QWidget(parent), m_navigation(&navigation)
{
    auto* caption = new QLabel(QStringLiteral("选择科目："), this);
    caption->setObjectName(QStringLiteral("标签1"));
    caption->setGeometry(23, 27, 224, 68);
    caption->setFont(faces::font(QStringLiteral("微软雅黑"), 32));
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setProperty(kDragProperty, true);

    m_subject = new QComboBox(this);
    m_subject->setObjectName(QStringLiteral("组合框_科目"));
    m_subject->setGeometry(271, 27, 200, 60);
    m_subject->setFont(faces::font(QStringLiteral("微软雅黑"), 24));

    m_countLine = new QLabel(this);
    m_countLine->setObjectName(QStringLiteral("标签_可用题数"));
    m_countLine->setGeometry(488, 27, 375, 68);
    m_countLine->setFont(faces::font(QStringLiteral("微软雅黑"), 24));
    m_countLine->setProperty(kDragProperty, true);

    m_number = new ClickLabel(this);
    m_number->setObjectName(QStringLiteral("透明标签_题号"));
    m_number->setGeometry(280, 192, 460, 200);
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: transparent;"));
    QFont numberFont(faces::family(QStringLiteral("微软雅黑")));
    numberFont.setPointSize(72);
    m_number->setFont(numberFont);
    m_number->hide();

    m_start = makeButton(this, "超级按钮_开始抽题", QStringLiteral("开始抽题"), QRect(205, 480, 200, 80));
    m_start->setEnabled(false);
    m_background = makeButton(this, "超级按钮_主背景", QStringLiteral("主背景"), QRect(460, 480, 100, 40));
    m_restore = makeButton(this, "超级按钮_复原", QStringLiteral("复原"), QRect(460, 520, 100, 40));
    m_view = makeButton(this, "超级按钮_查看题目", QStringLiteral("查看题目"), QRect(613, 480, 200, 80));
    m_view->setEnabled(false);

    // Below the buttons, in the page's empty corner: no designed control moves.
    m_recordLink = new ClickLabel(QStringLiteral("抽题记录"), this);
    m_recordLink->setObjectName(QStringLiteral("超级链接框_抽题记录"));
    m_recordLink->setGeometry(916, 612, 90, 20);
    m_recordLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont linkFont = faces::font(QStringLiteral("微软雅黑"), 12);
    linkFont.setUnderline(true);
    m_recordLink->setFont(linkFont);
    m_recordLink->setStyleSheet(QStringLiteral("color: rgb(128,128,128); background: transparent;"));
    m_recordLink->setCursor(Qt::PointingHandCursor);
    m_recordLink->setToolTip(QStringLiteral("用表格程序打开抽题记录"));
    connect(m_recordLink, &ClickLabel::leftReleased, this, &DrawPage::openRecord);

    // The notice that the record could not be written: in the empty band
    // under the buttons, clear of the number and of every designed control.
    m_recordNotice = new ClickLabel(this);
    m_recordNotice->setObjectName(QStringLiteral("标签_记录提醒"));
    m_recordNotice->setGeometry(205, 572, 608, 64);
    m_recordNotice->setFont(faces::font(QStringLiteral("微软雅黑"), 12));
    m_recordNotice->setTextFormat(Qt::RichText);
    m_recordNotice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_recordNotice->setStyleSheet(QStringLiteral("color: rgb(192,96,0); background: rgb(255,250,235); "
                                                 "border: 1px solid rgb(95,159,211); padding: 2px 6px;"));
    m_recordNotice->hide();
    connect(m_recordNotice, &ClickLabel::leftReleased, this, &DrawPage::dismissRecordNotice);
    m_noticeCheck = new QTimer(this);
    m_noticeCheck->setInterval(kNoticeCheckMs);
    connect(m_noticeCheck, &QTimer::timeout, this, &DrawPage::tellRecordProblem);

    connect(m_subject, &QComboBox::activated, this, [this] { buildPool(); });
    connect(m_start, &QPushButton::clicked, this, &DrawPage::startDraw);
    connect(m_restore, &QPushButton::clicked, this, &DrawPage::restoreDraw);
    connect(m_view, &QPushButton::clicked, this, &DrawPage::viewDrawnQuestion);
    connect(m_background, &QPushButton::clicked, this, [] { settings::openBackgroundWindow(); });

    // The clicker's keys are taken before the focused control sees them: the
    // subject list would otherwise change subject on PageDown.
    qApp->installEventFilter(this);
    // Keys released in another program are never seen here.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            m_heldKeys.forgetAll();
    });
}

DrawPage::~DrawPage()
{
    // Closing the program sets aside a drawn question as well.
    recordUnviewed();
}

void DrawPage::enter()
{
    m_navigation->setCurrentPage(DrawPageIndex);
    appState().returnPage = 0;
    appState().onHome = false;
    m_navigation->updateBackButton();
    m_navigation->reloadSubjectLists();
    buildPool();
    m_navigation->reloadQuestionList();
    db::openSession();
}

bool DrawPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    // A key comes to its window, then to the focused widget and, while
    // ignored, on to that widget's parents. The window's turn is skipped, so
    // the widget's counts the press; the parents' find the key down already.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
        m_heldKeys.release(key->key(), key->timestamp());
        return QWidget::eventFilter(watched, event);
    }
    // Recorded first, in every window: a step runs the draw's pauses or the
    // viewer inside this call, and the key's repeats and release come there.
    const bool held = !m_heldKeys.press(key->key(), key->timestamp(), key->isAutoRepeat());
    // Keys for this window only, and none while a box, the viewer or the
    // subject list's popup is open: those keep their own keys.
    if (!isVisible() || target->window() != window() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return QWidget::eventFilter(watched, event);
    const clicker::KeyAction action = clicker::keyAction(clicker::KeyWindow::DrawPage, *key, held);
    // The first new press of a clicker's key, or Esc, takes the record's
    // notice away, and only that: the teacher sees it go before the next
    // step. A key held on from closing the question does not.
    if (recordNoticeShown() && !held &&
        (action != clicker::KeyAction::None || (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier))) {
        dismissRecordNotice();
        return true;
    }
    switch (action) {
    case clicker::KeyAction::NextStep:
        takeNextStep();
        return true;
    case clicker::KeyAction::Swallow:
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void DrawPage::takeNextStep()
{
    // While the numbers roll the key does nothing at all; Start and View are
    // off then anyway, and the focused control must not get it either.
    if (m_drawing)
        return;
    // The buttons' own clicks, so a key does exactly what the mouse does.
    if (m_start->isEnabled())
        m_start->click();
    else if (m_view->isEnabled())
        m_view->click();
}

QString DrawPage::currentSubject() const
{
    const int index = m_subject->currentIndex();
    return index < 0 ? QString() : m_subject->itemText(index);
}

void DrawPage::setNumberPointSize(int points)
{
    // In the design's points, on a window that may be drawn smaller.
    QFont font = m_number->font();
    font.setPointSizeF(points * designscale::factorOf(this));
    m_number->setFont(font);
}

void DrawPage::buildPool()
{
    const PoolQuery found = pool::query(currentSubject());
    m_start->setEnabled(false);
    m_view->setEnabled(false);
    // With View off the drawn picture cannot be asked for any more; a draw
    // under way keeps its picture, as it keeps its number.
    // View goes off too: a drawn question not viewed has had its chance.
    if (!m_drawing) {
        m_prefetch.discard();
        recordUnviewed();
    }
    if (!currentSubject().isEmpty())
        m_lastShown = currentSubject();
    bool startWanted = false;
    if (found.total != 0) {
        m_pool = found.entries;
        m_countLine->setText(pool::countLine(found.total, availableCount()));
        startWanted = availableCount() > 0;
    } else {
        // The previous pool stays; nothing draws from it while Start is off.
        m_countLine->setText(pool::noQuestionsLine());
    }
    if (m_drawing) {
        m_rebuiltDuringDraw = true;
        m_startAfterDraw = startWanted;
    } else {
        m_start->setEnabled(startWanted);
    }
}

void DrawPage::restoreDraw()
{
    m_number->setText(QString());
    setNumberPointSize(72);
    m_number->hide();
    m_stopFlag = true;
    m_prefetch.discard();
    QPointer<DrawPage> alive(this);
    pauseProcessingEvents(100);
    if (!alive)
        return;
    buildPool();
}

void DrawPage::startDraw()
{
    runDraw(Origin::Page);
}

QString DrawPage::shownLast() const
{
    return m_lastShown.isEmpty() ? drawrecord::lastSubject(drawrecord::path()) : m_lastShown;
}

DrawPage::OutsideSubject DrawPage::outsideSubject(const QString& requested) const
{
    OutsideSubject found;
    const std::vector<subjects::Subject> all = subjects::readSubjects();
    if (all.empty())
        return found;
    QString name = requested;
    if (name.isEmpty()) {
        name = shownLast();
        // A subject shown last and deleted since: the first, as entering shows.
        if (std::none_of(all.begin(), all.end(), [&name](const auto& s) { return s.name == name; }))
            name = all.front().name;
    }
    found.name = name;
    found.known = std::any_of(all.begin(), all.end(), [&name](const auto& s) { return s.name == name; });
    if (found.known) {
        const PoolQuery pool = pool::query(name);
        found.total = pool.total;
        found.left = int(pool.entries.size());
    }
    return found;
}

QList<std::pair<QString, int>> DrawPage::subjectsLeft() const
{
    QList<std::pair<QString, int>> left;
    for (const subjects::Subject& subject : subjects::readSubjects())
        left.append({subject.name, int(pool::query(subject.name).entries.size())});
    return left;
}

bool DrawPage::showOutsideSubject(const QString& subject)
{
    const QString last = shownLast();
    enter();
    // Entering shows the first subject; a subject deleted since shows that.
    const auto show = [this](const QString& name) {
        const int index = m_subject->findText(name);
        if (index >= 0 && index != m_subject->currentIndex()) {
            m_subject->setCurrentIndex(index);
            buildPool();
        }
        return index >= 0;
    };
    if (!subject.isEmpty() && m_subject->findText(subject) < 0) {
        // The page keeps the subject it showed, for the next link without one.
        if (!last.isEmpty())
            show(last);
        return false;
    }
    show(subject.isEmpty() ? last : subject);
    return true;
}

void DrawPage::drawFromOutside(const QString& subject)
{
    if (!showOutsideSubject(subject)) {
        dialogs::message(QStringLiteral("没有科目“%1”，没有抽题。\n请检查链接中的科目名称。").arg(subject),
                         QStringLiteral("提醒"), dialogs::StyleWarning);
        return;
    }
    runDraw(Origin::Outside);
}

void DrawPage::drawFromFloating(const QString& subject)
{
    if (m_drawing)
        return;
    // A number waiting for View is set aside, as 复原 would.
    if (m_view->isEnabled())
        restoreDraw();
    if (showOutsideSubject(subject))
        runDraw(Origin::Floating);
}

bool DrawPage::hasDrawnQuestion() const
{
    return !m_drawing && m_view->isEnabled();
}

void DrawPage::runDraw(Origin origin)
{
    // One draw at a time, and never from an empty pool.
    if (m_drawing || m_pool.isEmpty())
        return;
    recordUnviewed();
    // The page as designed while the numbers roll.
    dismissRecordNotice();
    m_origin = origin;
    m_drawing = true;
    m_rebuiltDuringDraw = false;
    QPointer<DrawPage> alive(this);

    setNumberPointSize(72);
    m_number->setText(QString());
    m_number->show();
    m_stopFlag = false;
    m_start->setEnabled(false);
    // View would open the previous draw's question inside this draw's pauses.
    m_view->setEnabled(false);

    RandomSource& random = randomSource();
    random.seedRandom();
    const int count = availableCount();
    const PoolEntry drawn = m_pool.at(random.randomBetween(1, count) - 1);
    const int width = pool::padWidth(count);
    const QString drawnNumber = pool::numberText(drawn.number, width);
    const QString subject = currentSubject();
    const QString suffix = QStringLiteral("号题");
    // The viewer's picture decodes on a worker while the numbers roll, so
    // View shows it at once.
    m_prefetch = m_prefetcher.start(picture::resolve(drawn.path), ViewerWindow::openingDecodeSize());

    for (int i = 1; i <= 30; ++i) {
        // A subject change inside a pause may have left a pool of another
        // subject, or none at all: then the frames end here.
        if (m_pool.isEmpty())
            break;
        const int r = random.randomBetween(1, availableCount());
        m_number->setText(pool::numberText(m_pool.at(r - 1).number, width) + suffix);
        emit numberShown(subject, m_number->text());
        if (m_stopFlag)
            break;
        pauseProcessingEvents(2 * i);
        if (!alive)
            return;
    }

    m_number->setText(drawnNumber + suffix);
    emit numberShown(subject, m_number->text());
    m_drawnLabel = subject + drawnNumber;
    m_drawnEntry = drawn;
    const int pulse[] = {86, 72, 86, 72, 86};
    for (int k = 0; k < 5; ++k) {
        setNumberPointSize(pulse[k]);
        if (k < 4) {
            pauseProcessingEvents(100);
            if (!alive)
                return;
        }
    }
    m_view->setEnabled(true);
    if (m_stopFlag) {
        m_view->setEnabled(false);
        m_number->hide();
    } else {
        m_drawnSubject = subject;
        m_unrecorded = true;
    }

    m_drawing = false;
    if (m_rebuiltDuringDraw)
        m_start->setEnabled(m_startAfterDraw);
    emit drawEnded(m_view->isEnabled());
    tellRecordProblem();
}

void DrawPage::viewDrawnQuestion()
{
    AppState& state = appState();
    state.imageToShow = picture::resolve(m_drawnEntry.path);
    bool unmarked = false;
    if (!state.config.chongfu && m_drawnEntry.id >= 0) {
        const QString where = QStringLiteral(" where ID=") + text::decimalText(m_drawnEntry.id);
        // The class sees the question either way: nothing comes between, and
        // a question that stays drawable is told once the viewer has closed.
        const db::HeldHandler reportHeld = db::heldHandler();
        db::setHeldHandler(nullptr);
        db::openSession();
        db::DbConnection& connection = db::connection();
        unmarked =
            !connection.executeSql(QStringLiteral("update tiku set keyong=true") + where) || connection.changes() != 1;
        // No second wait for a file another program holds.
        if (!unmarked)
            connection.executeSql(QStringLiteral("update tiku set usetime='") +
                                  db::quoted(text::dateTimeText(text::currentDateTime())) + QLatin1Char('\'') + where);
        db::closeAll();
        db::setHeldHandler(reportHeld);
    }

    ViewerWindow viewer(state.imageToShow, std::move(m_prefetch));
    // Written before the class sees it: a crash while it shows loses no line.
    const PictureBox* box = viewer.pictureBox();
    record(state.config.chongfu              ? drawrecord::Marking::Repeating
           : unmarked || m_drawnEntry.id < 0 ? drawrecord::Marking::NotMarked
                                             : drawrecord::Marking::Marked,
           !box->image().isNull() && box->notice().isEmpty());
    const bool fromOutside = std::exchange(m_origin, Origin::Page) == Origin::Outside;
    connect(&viewer, &ViewerWindow::willBeDestroyed, this, [this] {
        buildPool();
        restoreDraw();
    });
    QPointer<DrawPage> alive(this);
    viewer.exec();
    if (!alive)
        return;
    m_number->hide();
    if (unmarked)
        dialogs::message(QStringLiteral("本题未能标记为已抽，仍可再次抽到！"), QStringLiteral("提醒"),
                         dialogs::StyleWarning);
    tellRecordProblem();
    // The slide show that asked for the draw gets the keyboard back. Not at
    // once: a window manager still handing the focus back from the closed
    // viewer would give it to nobody (seen under Wine with openbox).
    if (fromOutside)
        QTimer::singleShot(kGiveWayMs, window(), &QWidget::showMinimized);
}

void DrawPage::recordUnviewed()
{
    if (m_unrecorded)
        record(drawrecord::Marking::NotMarked, false);
}

void DrawPage::finishRecord()
{
    recordUnviewed();
    m_record.flush();
}

void DrawPage::record(drawrecord::Marking marking, bool pictureShown)
{
    m_unrecorded = false;
    drawrecord::Entry entry;
    entry.when = text::currentDateTime();
    entry.subject = m_drawnSubject;
    entry.label = m_drawnLabel;
    entry.picture = m_drawnEntry.path;
    entry.marking = marking;
    entry.pictureShown = pictureShown;
    if (!m_record.add(entry) && m_record.hasNotice())
        m_noticeCheck->start();
}

void DrawPage::tellRecordProblem()
{
    const qint64 now = Clock::instance().monotonicMs();
    const bool inSight = isVisible() && !window()->isMinimized() && !QApplication::activeModalWidget();
    if (recordNoticeShown()) {
        // The while counts only in sight: not behind the question, the
        // background picture or a minimized window.
        if (!inSight)
            m_noticeInSightSince = now;
        else if (now - m_noticeInSightSince >= kNoticeMs)
            dismissRecordNotice();
        return;
    }
    if (!m_record.hasNotice()) {
        m_noticeCheck->stop();
        return;
    }
    m_noticeCheck->start();
    // Never during a draw or over a number the class waits to see.
    if (!inSight || m_drawing || m_view->isEnabled())
        return;
    const QString notice = m_record.takeNotice();
    // Each line whole in the band; a long path loses its middle here only.
    const QFontMetrics metrics(m_recordNotice->font());
    const int width = m_recordNotice->width() - 16;
    QStringList lines;
    for (const QString& line : notice.split(QLatin1Char('\n')))
        lines << metrics.elidedText(line, Qt::ElideMiddle, width).toHtmlEscaped();
    lines.last() += QStringLiteral("<span style=\"color: rgb(128,128,128);\">　（按翻页键或单击关闭）</span>");
    m_recordNotice->setText(lines.join(QStringLiteral("<br>")));
    m_recordNotice->setToolTip(notice);
    m_recordNotice->show();
    m_recordNotice->raise();
    m_noticeInSightSince = now;
}

void DrawPage::dismissRecordNotice()
{
    m_recordNotice->hide();
    if (!m_record.hasNotice())
        m_noticeCheck->stop();
}

bool DrawPage::recordNoticeShown() const
{
    return !m_recordNotice->isHidden();
}

void DrawPage::openRecord()
{
    // Lines a spreadsheet program kept out while it had the file open.
    m_record.flush();
    const QString file = drawrecord::path();
    if (!QFileInfo::exists(file)) {
        dialogs::message(
            QStringLiteral("还没有抽题记录。\n每次抽题后，记录会保存在：\n%1").arg(QDir::toNativeSeparators(file)),
            QStringLiteral("提醒"), dialogs::StyleInfo);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        dialogs::message(
            QStringLiteral("无法打开抽题记录，请在文件夹中找到它：\n%1").arg(QDir::toNativeSeparators(file)),
            QStringLiteral("提醒"), dialogs::StyleWarning);
}
