#include "draw/ViewerWindow.h"

#include "base/AppIcon.h"
#include "base/AppState.h"
#include "base/Faces.h"
#include "base/Screens.h"
#include "clicker/ClickerKeys.h"
#include "draw/ViewerLayout.h"
#include "pictures/PictureBox.h"
#include "pictures/PictureTouch.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "widgets/ClickLabel.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QSize& size)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->resize(size);
    // Only the mouse works them: Enter and Space must not close or shrink
    // the viewer, and Esc stays with the window.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

ViewerWindow::ViewerWindow(const QString& imagePath, picture::PendingPicture prefetched)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ViewerWindow"));
    setWindowTitle(QStringLiteral("最小化——Tarvin抽题系统"));
    setWindowIcon(appIcon());
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral("QDialog#ViewerWindow { background: white; }"));
    setAttribute(Qt::WA_StyledBackground);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("外形框1"));
    m_frame->setStyleSheet(QStringLiteral("QFrame#外形框1 { border: 1px solid rgb(95,159,211); background: white; }"));

    m_titleBar = new QLabel(m_frame);
    m_titleBar->setObjectName(QStringLiteral("图片框_标题栏"));
    m_titleBar->setStyleSheet(QStringLiteral("background: rgb(95,159,211);"));
    auto* title = new ClickLabel(QStringLiteral("题目查看——ESC关闭"), m_titleBar);
    title->setObjectName(QStringLiteral("透明标签_标题"));
    title->setGeometry(8, 8, 140, 20);
    title->setFont(faces::font(QStringLiteral("微软雅黑"), 13));
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    m_picture = new PictureBox(m_frame);
    m_picture->setObjectName(QStringLiteral("图片框1"));
    m_touch = new PictureTouch(m_picture);

    m_clock = new QLabel(QStringLiteral("00:00:00"), this);
    m_clock->setObjectName(QStringLiteral("透明标签_计时"));
    m_clock->setAlignment(Qt::AlignCenter);
    m_clock->setStyleSheet(QStringLiteral("color: rgb(192,96,0); background: transparent;"));
    m_clock->resize(200, 50);
    setClockPoints(36);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("时钟_题目计时"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ViewerWindow::updateClock);

    m_close = makeButton(this, "超级按钮_关闭", QStringLiteral("关闭"), QSize(60, 36));
    m_minimize = makeButton(this, "超级按钮_查看_临时缩小", QStringLiteral("最小化"), QSize(60, 24));
    m_toggle = makeButton(this, "超级按钮_查看_窗口化", QStringLiteral("窗口化"), QSize(60, 24));
    m_toggleLink = new ClickLabel(QStringLiteral("□"), this);
    m_toggleLink->setObjectName(QStringLiteral("超级链接框_窗口化"));
    m_toggleLink->resize(50, 30);
    m_toggleLink->setAlignment(Qt::AlignCenter);
    m_toggleLink->setCursor(Qt::PointingHandCursor);
    m_toggleLink->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_toggleLink->setFont(faces::font(QStringLiteral("新宋体"), 20));
    connect(m_close, &QPushButton::clicked, this, &ViewerWindow::confirmClose);
    connect(m_minimize, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_toggle, &QPushButton::clicked, this, &ViewerWindow::toggleViewerLayout);
    connect(m_toggleLink, &ClickLabel::leftReleased, this, &ViewerWindow::toggleViewerLayout);

    // The title text takes presses itself (it is a click label), so it is
    // watched as well, or the title bar would not drag where it has text.
    for (QWidget* w : {static_cast<QWidget*>(m_frame), static_cast<QWidget*>(m_titleBar), static_cast<QWidget*>(title),
                       static_cast<QWidget*>(m_picture)})
        w->installEventFilter(this);

    // Full screen on the class's screen; the layouts follow the window's
    // screen after that, should the windowed viewer be dragged elsewhere.
    setScreen(screens::presentationScreen());

    // The created handler.
    m_initialClockPoints = m_clockPoints;
    const Config& config = appState().config;
    m_clock->setVisible(config.jishi);
    m_minimize->setVisible(config.chuangkou);
    m_toggle->setVisible(config.chuangkou);
    m_toggleLink->setVisible(config.chuangkou);
    applyFullScreenLayout();
    if (prefetched.matches(imagePath, m_picture->decodeSize()))
        m_picture->showDecoded(prefetched.take());
    else
        m_picture->loadPicture(imagePath);
    m_startMs = Clock::instance().monotonicMs();
    m_timer->start();
}

QSize ViewerWindow::openingDecodeSize()
{
    // The clock does not move the picture box.
    QScreen* screen = screens::presentationScreen();
    const QSize box = viewer::fullScreenLayout(screens::areaOf(screen), {QSize(), 0}, 0).picture.size();
    return picture::devicePixels(box, screen ? screen->devicePixelRatio() : 1.0);
}

void ViewerWindow::setClockPoints(int points)
{
    m_clockPoints = points;
    // The design's sizes are points at 96 dots per inch.
    m_clock->setFont(faces::font(QStringLiteral("微软雅黑"), qMax(1, points * 96 / 72)));
}

namespace {
void applyLayout(const viewer::Layout& l, QWidget* window, QWidget* frame, QWidget* titleBar, QWidget* picture,
                 QWidget* close, QWidget* minimize, QWidget* toggle, QWidget* toggleLink, QWidget* clock)
{
    window->setGeometry(l.window);
    close->setGeometry(l.closeButton);
    toggleLink->setGeometry(l.toggleLink);
    clock->setGeometry(l.clock);
    minimize->setGeometry(l.minimizeButton);
    toggle->setGeometry(l.toggleButton);
    titleBar->setGeometry(l.titleBar);
    frame->setGeometry(l.frame);
    picture->setGeometry(l.picture.translated(-l.frame.topLeft()));
    for (QWidget* w : {clock, close, minimize, toggle, toggleLink})
        w->raise();
}
} // namespace

void ViewerWindow::applyFullScreenLayout()
{
    const viewer::Layout l =
        viewer::fullScreenLayout(screens::areaOf(screen()), {m_clock->size(), m_clockPoints}, m_initialClockPoints);
    setClockPoints(l.clockPointSize);
    applyLayout(l, this, m_frame, m_titleBar, m_picture, m_close, m_minimize, m_toggle, m_toggleLink, m_clock);
    m_touch->setFitted(m_picture->geometry());
    m_touch->setFittedStroke(PictureTouch::FittedStroke::Nothing);
    m_fullScreen = true;
}

void ViewerWindow::applyWindowedLayout()
{
    const viewer::Layout l = viewer::windowedLayout(screens::areaOf(screen()), {m_clock->size(), m_clockPoints});
    setClockPoints(l.clockPointSize);
    applyLayout(l, this, m_frame, m_titleBar, m_picture, m_close, m_minimize, m_toggle, m_toggleLink, m_clock);
    m_touch->setFitted(m_picture->geometry());
    m_touch->setFittedStroke(PictureTouch::FittedStroke::MoveWindow);
    m_fullScreen = false;
}

void ViewerWindow::toggleViewerLayout()
{
    if (m_fullScreen)
        applyWindowedLayout();
    else
        applyFullScreenLayout();
}

void ViewerWindow::updateClock()
{
    const qint64 seconds = (Clock::instance().monotonicMs() - m_startMs) / 1000;
    m_clock->setText(viewer::formatElapsed(seconds));
}

void ViewerWindow::confirmClose()
{
    // Already closing: the question is gone, there is nothing to confirm.
    if (m_closing)
        return;
    if (dialogs::message(QStringLiteral("确认关闭吗？关闭后无法再次查看该题!"), QStringLiteral("提醒"),
                         dialogs::StyleYesNo) == dialogs::AnswerYes)
        accept();
}

void ViewerWindow::done(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    m_timer->stop();
    // The closing handlers pause while handling events and enable Start on
    // the way; hiding ends the modality, so they run while the viewer still
    // holds the main window off.
    emit willBeDestroyed();
    QDialog::done(result);
}

void ViewerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Take the keyboard at once, so Esc closes it even without a window
    // manager to hand over the focus.
    activateWindow();
}

void ViewerWindow::keyPressEvent(QKeyEvent* event)
{
    switch (clicker::keyAction(clicker::KeyWindow::Viewer, *event)) {
    case clicker::KeyAction::Close:
        reject(); // as Esc always has: 关闭 alone asks first
        return;
    case clicker::KeyAction::Swallow:
        // A press too many after 查看题目 must not skip past the question.
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Fingers on the picture are its touch handler's; the mouse events the
    // system makes of them as well must not drag the window too.
    if (watched == m_picture && touch::fromFinger(event))
        return true;
    // The windowed layout drags by its background, title bar (with its text)
    // and picture.
    if (m_fullScreen)
        return QDialog::eventFilter(watched, event);
    if (m_drag.handle(event))
        return true;
    return QDialog::eventFilter(watched, event);
}
