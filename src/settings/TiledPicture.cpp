#include "settings/TiledPicture.h"

#include <QImageReader>
#include <QPainter>

namespace {
// Anything claiming more pixels than this is treated as broken.
constexpr qint64 kMaxPixels = qint64(30000) * 30000;
} // namespace

TiledPicture::TiledPicture(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
}

void TiledPicture::loadPicture(const QString& path)
{
    m_tile = QImage();
    m_pixmap = QPixmap();
    if (!path.isEmpty()) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QSize natural = reader.size();
        if (natural.isValid() && qint64(natural.width()) * natural.height() <= kMaxPixels) {
            // In each direction the picture either fits and repeats whole, or
            // only its first box-length shows; so only that corner is decoded.
            const QRect shown = QRect(QPoint(0, 0), natural).intersected(QRect(QPoint(0, 0), contentsRect().size()));
            if (!shown.isEmpty()) {
                reader.setClipRect(shown);
                m_tile = reader.read();
            }
        }
    }
    if (!m_tile.isNull())
        m_pixmap = QPixmap::fromImage(m_tile);
    update();
}

void TiledPicture::paintEvent(QPaintEvent* event)
{
    const QRect inside = contentsRect();
    QPainter painter(this);
    painter.fillRect(inside, QColor(236, 236, 236));
    if (!m_pixmap.isNull())
        painter.drawTiledPixmap(inside, m_pixmap);
    painter.end();
    QFrame::paintEvent(event);
}
