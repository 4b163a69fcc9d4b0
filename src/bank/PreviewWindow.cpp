#include "bank/PreviewWindow.h"

#include "bank/BankPage.h"
#include "base/AppState.h"
#include "base/Faces.h"
#include "base/Screens.h"
#include "clicker/ClickerKeys.h"
#include "pictures/PictureBox.h"
#include "pictures/PicturePath.h"
#include "pictures/PictureTouch.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace bank {
namespace {
constexpr int kPathColumn = 4;
constexpr int kTitleBarHeight = 36;
// The largest box whose neighbouring pictures are decoded ahead (a picture
// decoded for it takes up to this much memory).
constexpr qint64 kPrefetchBoxBytes = qint64(48) * 1024 * 1024;

void openWith(BankPage* page, int row)
{
    appState().imageToShow = page->cellText(row, kPathColumn);
    PreviewWindow window(page->rowCount(), row, [page](int r) { return page->cellText(r, kPathColumn); });
    window.exec();
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(place);
    // Keys belong to the window: arrows page, Esc closes, Return does nothing.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}
} // namespace

void openPreview(BankPage* page)
{
    openWith(page, page->currentRow());
}

void openPreviewFromDoubleClick(BankPage* page)
{
    const int row = page->currentRow();
    if (row != -1)
        openWith(page, row);
}

PreviewLayout previewLayout(const QSize& screen)
{
    const int w = screen.width();
    const int h = screen.height();
    const QSize small(60, 36);
    const QSize wide(100, 36);
    PreviewLayout layout;
    layout.frame = QRect(0, 0, w, h);
    layout.titleBar = QRect(0, 0, w, kTitleBarHeight);
    layout.picture = QRect(1, kTitleBarHeight, w - 2, h - kTitleBarHeight - 2);
    layout.close = QRect(QPoint(w - small.width(), 0), small);
    layout.zoomIn = QRect(QPoint(w - small.width(), h - small.height() - 50), small);
    layout.zoomOut = QRect(QPoint(w - small.width(), h - small.height() - 5), small);
    layout.previous = QRect(QPoint(w / 2 - wide.width() - 20, h - wide.height() - 5), wide);
    layout.next = QRect(QPoint(w / 2 + 20, h - wide.height() - 5), wide);
    return layout;
}

// Whole-number arithmetic, so a size like 30 grows to exactly 33.
QSize zoomedIn(const QSize& size)
{
    return QSize(size.width() * 11 / 10, size.height() * 11 / 10);
}

QSize zoomedOut(const QSize& size)
{
    return QSize(size.width() * 10 / 11, size.height() * 10 / 11);
}

PreviewWindow::PreviewWindow(int rowCount, int currentRow, std::function<QString(int)> rowPath)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint), m_rowPath(std::move(rowPath)), m_count(rowCount),
      m_index(currentRow)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QString());
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral("QDialog#PreviewWindow { background: white; }"));

    screens::coverScreen(*this, screens::presentationScreen());
    const PreviewLayout layout = previewLayout(size());

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("外形框1"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setGeometry(layout.frame);
    m_frame = frame;

    auto* titleBar = new QLabel(frame);
    titleBar->setObjectName(QStringLiteral("图片框_标题栏"));
    titleBar->setGeometry(layout.titleBar);
    titleBar->setStyleSheet(QStringLiteral("background: rgb(95,159,211);"));

    auto* title = new QLabel(QStringLiteral("题目预览——ESC关闭"), titleBar);
    title->setObjectName(QStringLiteral("透明标签_标题"));
    title->setGeometry(8, 8, 140, 20);
    title->setFont(faces::font(QStringLiteral("微软雅黑"), 13));
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    m_picture = new PictureBox(frame);
    m_picture->setObjectName(QStringLiteral("图片框1"));
    m_picture->setGeometry(layout.picture);
    m_fitted = layout.picture;
    // Fingers on the picture: a swipe pages as the arrow keys do.
    m_touch = new PictureTouch(m_picture);
    m_touch->setFitted(m_fitted);
    m_touch->setFittedStroke(PictureTouch::FittedStroke::Swipe);
    connect(m_touch, &PictureTouch::swipedLeft, this, &PreviewWindow::previewNext);
    connect(m_touch, &PictureTouch::swipedRight, this, &PreviewWindow::previewPrevious);
    connect(m_touch, &PictureTouch::boxChanged, this, &PreviewWindow::touchedPicture);

    // The design's receiver of the arrow keys; the keys arrive through the
    // application's event filter (see eventFilter).
    auto* keyReceiver = new QLabel(this);
    keyReceiver->setObjectName(QStringLiteral("标签1"));
    keyReceiver->setGeometry(320, 272, 80, 24);
    keyReceiver->hide();

    QPushButton* close = button(this, "超级按钮_关闭", QStringLiteral("关闭"), layout.close);
    QPushButton* zoomIn = button(this, "超级按钮_查看_放大", QStringLiteral("放大"), layout.zoomIn);
    QPushButton* zoomOut = button(this, "超级按钮_查看_缩小", QStringLiteral("缩小"), layout.zoomOut);
    QPushButton* previous = button(this, "超级按钮_查看_上一题", QStringLiteral("←上一题"), layout.previous);
    QPushButton* next = button(this, "超级按钮_查看_下一题", QStringLiteral("下一题→"), layout.next);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(zoomIn, &QPushButton::clicked, this, &PreviewWindow::previewZoomIn);
    connect(zoomOut, &QPushButton::clicked, this, &PreviewWindow::previewZoomOut);
    connect(previous, &QPushButton::clicked, this, &PreviewWindow::previewPrevious);
    connect(next, &QPushButton::clicked, this, &PreviewWindow::previewNext);

    showPicture(picture::resolve(appState().imageToShow));
    prefetchAround(m_index);
}

PreviewWindow::~PreviewWindow()
{
    if (m_keysTaken)
        qApp->removeEventFilter(this);
}

void PreviewWindow::showRow(int row)
{
    appState().imageToShow = m_rowPath(row);
    showPicture(picture::resolve(appState().imageToShow));
    prefetchAround(row);
}

PreviewWindow::FileStamp PreviewWindow::FileStamp::of(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified()};
}

void PreviewWindow::showPicture(const QString& path)
{
    const QSize box = m_picture->decodeSize();
    const FileStamp stamp = FileStamp::of(path);
    picture::Decoded decoded;
    const auto cached =
        std::find_if(m_cache.begin(), m_cache.end(), [&](const Held& h) { return h.picture.matches(path, box); });
    if (cached != m_cache.end() && cached->stamp == stamp)
        decoded = cached->picture.take(); // waits only if its decode is still running
    else
        decoded = picture::decodeFile(path, box); // also when the file changed since
    m_picture->showDecoded(decoded);
    Held shown{picture::PendingPicture::ready(std::move(decoded)), stamp};
    if (cached != m_cache.end())
        *cached = std::move(shown);
    else
        m_cache.push_back(std::move(shown));
}

void PreviewWindow::prefetchAround(int row)
{
    const QSize box = m_picture->decodeSize();
    const auto find = [&box](std::vector<Held>& in, const QString& path) {
        return std::find_if(in.begin(), in.end(), [&](const Held& h) { return h.picture.matches(path, box); });
    };
    std::vector<Held> kept;
    // The picture on show stays for paging back (the box itself decodes it
    // again when a zoom outgrows it).
    if (const auto shown = find(m_cache, picture::resolve(appState().imageToShow)); shown != m_cache.end())
        kept.push_back(std::move(*shown));
    // Deep in a zoom each picture is large: paging then decodes on demand
    // rather than hold three of them.
    if (qint64(box.width()) * box.height() * 4 <= kPrefetchBoxBytes) {
        for (const int next : {row + 1, row - 1}) { // Right is pressed more often than Left
            if (next < 0 || next >= m_count)
                continue;
            const QString path = picture::resolve(m_rowPath(next));
            if (find(kept, path) != kept.end()) // two rows may share a file
                continue;
            if (const auto held = find(m_cache, path); held != m_cache.end()) {
                kept.push_back(std::move(*held));
            } else {
                // Stamped before the worker reads, so a change during the
                // decode is noticed as well.
                FileStamp stamp = FileStamp::of(path);
                kept.push_back({m_prefetcher.start(path, box), std::move(stamp)});
            }
        }
    }
    m_cache = std::move(kept); // what is left over is given up
}

QStringList PreviewWindow::prefetchedPaths() const
{
    QStringList paths;
    for (const Held& h : m_cache)
        if (h.picture.boxSize() == m_picture->decodeSize())
            paths << h.picture.path();
    return paths;
}

void PreviewWindow::previewPrevious()
{
    --m_index;
    if (m_index < 0) {
        m_index = 0;
        return;
    }
    showRow(m_index);
}

void PreviewWindow::previewNext()
{
    ++m_index;
    if (m_index > m_count - 1) {
        m_index = m_count - 1;
        return;
    }
    showRow(m_index);
}

void PreviewWindow::previewZoomIn()
{
    if (m_zoomSteps == 0)
        m_unzoomedSize = m_picture->size();
    ++m_zoomSteps;
    m_picture->resize(zoomedIn(m_picture->size()));
    prefetchAround(m_index);
}

void PreviewWindow::previewZoomOut()
{
    if (m_zoomSteps <= 0) {
        m_zoomSteps = 0;
        return;
    }
    --m_zoomSteps;
    // Each step truncates, so undoing every step by division would leave the
    // box a pixel or two smaller than before the first; take that size back.
    m_picture->resize(m_zoomSteps == 0 ? m_unzoomedSize : zoomedOut(m_picture->size()));
    if (m_zoomSteps == 0 && m_movedByFinger) {
        m_picture->move(m_fitted.topLeft());
        m_movedByFinger = false;
    }
    prefetchAround(m_index);
}

// A pinch counts as the zoom steps it amounts to, so 放大 and 缩小 go on
// from there and 缩小 still ends at the fitted box.
void PreviewWindow::touchedPicture(bool resized)
{
    m_movedByFinger = m_picture->pos() != m_fitted.topLeft();
    if (!resized)
        return;
    m_zoomSteps = touch::stepsFor(touch::factorOf(m_picture->size(), m_fitted.size()));
    if (m_zoomSteps > 0)
        m_unzoomedSize = m_fitted.size();
    prefetchAround(m_index);
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The paging keys work wherever the focus is in this application, but
    // only while it is open, and never another program's. The same filter
    // drags the picture box.
    if (!m_keysTaken) {
        qApp->installEventFilter(this);
        m_keysTaken = true;
    }
    activateWindow();
}

void PreviewWindow::hideEvent(QHideEvent* event)
{
    if (m_keysTaken) {
        qApp->removeEventFilter(this);
        m_keysTaken = false;
    }
    QDialog::hideEvent(event);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_keysTaken)
        return false;
    if (watched == m_picture && dragPicture(event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        switch (clicker::keyAction(clicker::KeyWindow::Preview, *static_cast<QKeyEvent*>(event))) {
        case clicker::KeyAction::Previous:
            previewPrevious();
            return true;
        case clicker::KeyAction::Next:
            previewNext();
            return true;
        case clicker::KeyAction::Close:
            reject();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The picture box follows the mouse while the left button is held; the
// pointer is kept inside the frame, so the grabbed point never leaves it.
bool PreviewWindow::dragPicture(QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // The fingers that made it have moved the box already.
    if (touch::fromFinger(event))
        return true;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint raw = m_frame->mapFromGlobal(mouse->globalPosition().toPoint());
    const QRect inside = m_frame->rect();
    const QPoint at(qBound(inside.left(), raw.x(), inside.right()), qBound(inside.top(), raw.y(), inside.bottom()));
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        m_dragStartMouse = at;
        m_dragStartBox = m_picture->pos();
        return true;
    case QEvent::MouseMove:
        if (!m_dragging)
            return false;
        m_picture->move(m_dragStartBox + (at - m_dragStartMouse));
        return true;
    default:
        if (!m_dragging || mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = false;
        return true;
    }
}

} // namespace bank
