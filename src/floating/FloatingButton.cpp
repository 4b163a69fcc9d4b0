#include "floating/FloatingButton.h"

#include "base/AppIcon.h"
#include "base/Screens.h"
#include "floating/Foreground.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {
// See-through enough to read a slide's words under it, solid enough to find.
constexpr double kIdleOpacity = 0.6;

struct ScreenAreas {
    QList<QScreen*> screens;
    QList<QRect> geometries;
    QList<QRect> areas;
    int primary = 0;
};

ScreenAreas screenAreas()
{
    ScreenAreas all;
    all.screens = QGuiApplication::screens();
    for (const QScreen* screen : all.screens) {
        all.geometries.append(screen->geometry());
        all.areas.append(screen->availableGeometry());
    }
    all.primary = std::max(0, int(all.screens.indexOf(QGuiApplication::primaryScreen())));
    return all;
}

} // namespace

FloatingButton::FloatingButton(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          foreground::aboveFullScreen())
{
    setObjectName(QStringLiteral("悬浮按钮"));
    setWindowTitle(QStringLiteral("课堂抽题悬浮按钮"));
    setWindowIcon(appIcon());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // A tool window does not keep the program running by itself; this one
    // may be all the program shows, and closing the question it opened must
    // not end the program.
    setAttribute(Qt::WA_QuitOnClose);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSide, kSide);
    setBusy(false);

    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, &FloatingButton::longPressed);

    // A screen unplugged, resized or given a task bar elsewhere: the button
    // stays reachable on a screen. Qt moves the windows of a removed screen
    // only after the signal, so the fit waits for that.
    auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &FloatingButton::fitScreens);
        connect(screen, &QScreen::geometryChanged, this, &FloatingButton::fitScreens);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        fitScreens();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, &FloatingButton::fitScreens); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &FloatingButton::fitScreens);
}

void FloatingButton::showAtKeptPlace()
{
    m_place = floatplace::keptPlace();
    QScreen* screen = screens::screenNamed(m_place.screen);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(floatplace::placeOf(m_place, size(), screen->availableGeometry()));
    show();
    raise();
}

void FloatingButton::setBusy(bool busy)
{
    m_busy = busy;
    // Window opacity where the system has it; elsewhere the button is simply solid.
    setWindowOpacity(busy ? 1.0 : kIdleOpacity);
}

bool FloatingButton::event(QEvent* event)
{
    switch (event->type()) {
    // A second tap soon after the first comes as a double click: a tap too.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            press(mouse->globalPosition().toPoint(), QApplication::startDragDistance());
        else if (mouse->button() == Qt::RightButton && !m_pressed)
            emit menuRequested(mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove:
        moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            release();
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // One finger drives the button; a second one changes nothing.
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return true;
        const QPoint at = touch->points().first().globalPosition().toPoint();
        if (event->type() == QEvent::TouchBegin)
            press(at, 2 * QApplication::startDragDistance()); // a finger wavers more than a mouse
        else if (event->type() == QEvent::TouchUpdate)
            moveTo(at);
        else {
            moveTo(at);
            release();
        }
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        cancel();
        return true;
    default:
        return QWidget::event(event);
    }
}

void FloatingButton::press(const QPoint& global, int slop)
{
    m_pressed = true;
    m_dragging = false;
    m_menuShown = false;
    m_slop = slop;
    m_pressAt = global;
    m_offset = global - pos();
    m_longPress->start();
}

void FloatingButton::moveTo(const QPoint& global)
{
    if (!m_pressed)
        return;
    if (!m_dragging && !m_menuShown && (global - m_pressAt).manhattanLength() >= m_slop) {
        m_dragging = true;
        m_longPress->stop();
    }
    // Global positions only: the window moves under the pointer, so a
    // position inside it would chase itself.
    if (m_dragging)
        move(global - m_offset);
}

void FloatingButton::release()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    m_longPress->stop();
    if (m_dragging)
        snapAndKeep();
    else if (!m_menuShown)
        emit tapped();
    m_dragging = false;
}

void FloatingButton::cancel()
{
    // The system took the touch (a gesture of its own): no tap, and no
    // button left where the finger happened to be.
    const bool wasDragging = m_dragging;
    m_pressed = false;
    m_dragging = false;
    m_longPress->stop();
    if (wasDragging)
        snapAndKeep();
}

void FloatingButton::longPressed()
{
    if (!m_pressed || m_dragging)
        return;
    m_menuShown = true;
    emit menuRequested(m_pressAt);
}

void FloatingButton::snapAndKeep()
{
    const ScreenAreas all = screenAreas();
    const QRect snapped = floatplace::snap(geometry(), all.areas, all.primary);
    move(snapped.topLeft());
    const auto on = std::find_if(all.areas.begin(), all.areas.end(),
                                 [&](const QRect& area) { return area.contains(snapped.center()); });
    if (on == all.areas.end())
        return;
    m_place = floatplace::placeFrom(snapped, *on, all.screens[int(on - all.areas.begin())]->name());
    // A place that cannot be kept is no reason to interrupt a lesson: the
    // button stays where it was put for this run.
    floatplace::keepPlace(m_place);
}

void FloatingButton::fitScreens()
{
    if (!isVisible() || m_pressed)
        return;
    const ScreenAreas all = screenAreas();
    move(floatplace::refit(geometry(), m_place, all.geometries, all.areas, all.primary).topLeft());
}

void FloatingButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor(95, 159, 211), 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    const int markSide = width() * 5 / 8;
    const qreal ratio = devicePixelRatioF();
    QPixmap mark = appIconPixmap(int(markSide * ratio + 0.5))
                       .scaled(QSize(markSide, markSide) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    mark.setDevicePixelRatio(ratio);
    painter.drawPixmap(QPointF((width() - markSide) / 2.0, (height() - markSide) / 2.0), mark);
}

void FloatingButton::resizeEvent(QResizeEvent*)
{
    // A shape rather than a see-through background: without a compositor an
    // X server shows the transparent corners black.
    setMask(QRegion(rect(), QRegion::Ellipse));
}
