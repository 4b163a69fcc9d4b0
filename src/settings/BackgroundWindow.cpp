#include "settings/BackgroundWindow.h"

#include "app/AppState.h"
#include "app/PicturePath.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace settings {
namespace {
// Anything claiming more pixels than this is treated as broken.
constexpr qint64 kMaxPixels = qint64(30000) * 30000;
} // namespace

QImage loadStretched(const QString& path, const QSize& size)
{
    if (path.isEmpty() || size.isEmpty())
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    if (!natural.isValid() || qint64(natural.width()) * natural.height() > kMaxPixels)
        return QImage();
    // Decoding at screen size keeps a large photo from costing its full size.
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

BackgroundWindow::BackgroundWindow() : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("BackgroundWindow"));
    setWindowTitle(QString());
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setGeometry(screen);
    m_picture = loadStretched(picture::resolve(appState().config.imageaddr), screen.size());
}

void BackgroundWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(rect(), m_picture);
}

void BackgroundWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        accept();
}

void openBackgroundWindow()
{
    BackgroundWindow window;
    window.exec();
}

} // namespace settings
