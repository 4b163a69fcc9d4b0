/*
 * Moves the draw card between hidden, rolling, settled and notice states. Each show call fills the
 * labels and then calls showWith. showWith shows either the three draw labels or the notice label
 * alone. Only when the card was hidden does it record the window that has the keyboard, then show
 * and activate the card. The card leaves in one of two ways: dismiss hides it, hands the keyboard
 * back and emits dismissed, while view hides it and emits viewRequested but keeps the recorded
 * window for the caller's giveKeyboardBack. Keys and left taps choose between these by state, and
 * a notice also ends by its single-shot timer.
 */
#include "floating/DrawCard.h"

#include "base/Faces.h"
#include "clicker/ClickerKeys.h"
#include "floating/FloatPlacement.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {
// One value shared by every card, so setNoticeMs affects notices started afterwards; a timer
// already running keeps the interval it was started with.
int& noticeMs()
{
    static int ms = 3000;
    return ms;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QFont& font, const QString& style)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}
} // namespace

DrawCard::DrawCard(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | foreground::aboveFullScreen())
{
    setObjectName(QStringLiteral("抽题卡片"));
    setWindowTitle(QStringLiteral("课堂抽题"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(260, 150);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("DrawCard { background: white; border: 2px solid rgb(95,159,211); }"));

    const QString text = QStringLiteral("color: rgb(40,40,40); background: transparent;");
    // The draw labels stack inside the fixed 260 by 150 card (subject 8 to 36, number 36 to 112,
    // hint 114 to 142); the notice label covers the same area and is only ever shown alone.
    m_subject = makeLabel(this, "标签_科目", QRect(10, 8, 240, 28), faces::font(QStringLiteral("微软雅黑"), 18), text);
    m_number = makeLabel(this, "标签_号码", QRect(10, 36, 240, 76), faces::font(QStringLiteral("微软雅黑"), 56),
                         QStringLiteral("color: rgb(192,96,0); background: transparent;"));
    m_hint = makeLabel(this, "标签_提示", QRect(10, 114, 240, 28), faces::font(QStringLiteral("微软雅黑"), 13), text);
    m_notice = makeLabel(this, "标签_通知", QRect(10, 10, 240, 130), faces::font(QStringLiteral("微软雅黑"), 18), text);

    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    connect(m_noticeTimer, &QTimer::timeout, this, &DrawCard::dismiss);
}

void DrawCard::setNoticeMs(int ms)
{
    noticeMs() = ms;
}

void DrawCard::placeBeside(const QWidget* button, QScreen* screen)
{
    // With no primary screen either, the card keeps its current geometry.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A hidden or absent button becomes an empty rectangle, which cardBeside centres the card for.
    const QRect beside = button && button->isVisible() ? button->geometry() : QRect();
    setGeometry(floatplace::cardBeside(beside, size(), screen->availableGeometry()));
}

void DrawCard::showRolling(const QString& subject, const QString& numberText)
{
    m_subject->setText(subject);
    m_number->setText(numberText);
    m_hint->clear();
    showWith(State::Rolling);
}

void DrawCard::showSettled(const QString& subject, const QString& numberText)
{
    m_subject->setText(subject);
    m_number->setText(numberText);
    m_hint->setText(QStringLiteral("按翻页键或单击查看题目"));
    showWith(State::Settled);
}

void DrawCard::showNotice(const QString& text)
{
    m_notice->setText(text);
    showWith(State::Notice);
    // start restarts a running timer, so a notice shown over another gets the full delay again.
    m_noticeTimer->start(noticeMs());
}

void DrawCard::showWith(State state)
{
    const bool notice = state == State::Notice;
    m_subject->setVisible(!notice);
    m_number->setVisible(!notice);
    m_hint->setVisible(!notice);
    m_notice->setVisible(notice);
    // Without this, a notice's timer still running would dismiss a draw that replaced it.
    if (!notice)
        m_noticeTimer->stop();
    // Rolling frames after the first return early, so the keyboard's owner is recorded once per
    // showing, not once per frame.
    const bool wasHidden = m_state == State::Hidden || !isVisible();
    m_state = state;
    if (!wasHidden)
        return;
    // The window that has the keyboard now gets it back when the card goes:
    // the slide show, which the tap on the button left with it.
    m_before = foreground::active();
    show();
    raise();
    // Asked of the window itself: Qt may still count the card active from
    // its last showing (the keyboard left it while it was hidden) and would
    // then not ask at all.
    windowHandle()->requestActivate();
}

void DrawCard::giveKeyboardBack()
{
    // Cleared before the hand-back, so a second call does nothing.
    const foreground::Handle window = m_before;
    m_before = 0;
    if (window)
        foreground::giveBack(window);
}

void DrawCard::dismiss()
{
    m_noticeTimer->stop();
    m_state = State::Hidden;
    hide();
    giveKeyboardBack();
    emit dismissed();
}

void DrawCard::view()
{
    // The keyboard is not given back here; m_before stays for the caller after the question is
    // viewed.
    m_state = State::Hidden;
    hide();
    emit viewRequested();
}

void DrawCard::keyPressEvent(QKeyEvent* event)
{
    const bool notice = m_state == State::Notice;
    // A notice has its own key table.
    switch (clicker::keyAction(notice ? clicker::KeyWindow::CardNotice : clicker::KeyWindow::Card, *event)) {
    case clicker::KeyAction::NextStep:
        // While the numbers still run there is nothing to open yet.
        if (m_state == State::Settled)
            view();
        return;
    case clicker::KeyAction::Close:
        dismiss();
        return;
    case clicker::KeyAction::None:
        QWidget::keyPressEvent(event);
        return;
    // Other actions are consumed without effect.
    default:
        return;
    }
}

void DrawCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is released outside the card counts as no tap; a tap while rolling does
    // nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_state == State::Settled)
        view();
    else if (m_state == State::Notice)
        dismiss();
}
